import { useCallback, useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";
import { copyHandOff, isWalletAddress } from "../trending";
import {
  type Activity,
  bringFirst,
  type CopyViewRecord,
  isShown,
  loadView,
  mergeRecents,
  saveView,
} from "./copyView";
import { listGhosts, readMarketCoins } from "./ghostCalls";
import { PERIOD_LABELS } from "./ghostForm";
import { WalletChooser } from "./WalletChooser";
import { WalletPage } from "./WalletPage";
import "./copy.css";

export function CopyModule({ open, report }: ModuleProps) {
  const [view, setView] = useState<CopyViewRecord>(loadView);
  const [handedOff, setHandedOff] = useState(false);
  const update = useCallback((change: (v: CopyViewRecord) => CopyViewRecord) => {
    setView((v) => {
      const next = change(v);
      saveView(next);
      return next;
    });
  }, []);

  // A trader handed from a sheet: its tab, its wallet open, the notice; the slot is emptied.
  const slot = useSyncExternalStore(copyHandOff.subscribe, copyHandOff.read);
  useEffect(() => {
    if (slot === null) return;
    const taken = copyHandOff.take();
    if (!taken || !isWalletAddress(taken.address)) return;
    const address = taken.address.toLowerCase();
    update((v) => ({ ...v, section: taken.target, address }));
    setHandedOff(true);
  }, [slot, update]);

  // biome-ignore lint/correctness/useExhaustiveDependencies: a request acts once, on its sequence
  useEffect(() => {
    if (!open || !isWalletAddress(open.target)) return;
    const address = open.target.toLowerCase();
    update((v) => ({ ...v, address }));
  }, [open?.sequence]);

  useEffect(() => {
    report(view.address || null, false);
  }, [view.address, report]);

  const runs = usePoll("copy-wallets", {
    read: (signal) => listGhosts(apiClient, null, signal),
    next: () => null,
  });
  const coins = usePoll("copy-coins", {
    read: (signal) => readMarketCoins(apiClient, signal),
    next: () => null,
  });

  const recents = useMemo(() => {
    const activities: Activity[] = (runs.value ?? []).map((r) => ({
      address: r.address,
      at: r.createdAt,
      what: `fantôme · ${PERIOD_LABELS[r.settings.periodDays]}`,
    }));
    return mergeRecents(activities, view.recent).filter((w) => isShown(w, view.hidden));
  }, [runs.value, view.recent, view.hidden]);

  const openWallet = (address: string) => {
    setHandedOff(false);
    update((v) => ({ ...v, address: address.toLowerCase() }));
  };

  if (!view.address)
    return (
      <WalletChooser
        recents={recents}
        loading={runs.value === undefined && runs.error === null}
        onOpen={openWallet}
        onRemove={(address, at) =>
          update((v) => ({ ...v, hidden: { ...v.hidden, [address]: Math.max(at, Date.now()) } }))
        }
      />
    );
  return (
    <WalletPage
      address={view.address}
      section={view.section}
      handedOff={handedOff}
      coins={coins.value ?? []}
      onHideNotice={() => setHandedOff(false)}
      onSection={(section) => update((v) => ({ ...v, section }))}
      onBack={() => {
        setHandedOff(false);
        update((v) => ({ ...v, address: "" }));
        void runs.refresh();
      }}
      onLaunched={(address) => update((v) => bringFirst(v, address))}
    />
  );
}
