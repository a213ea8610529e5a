import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { compactDollars } from "../../kit/formats/numberFormats";
import { Notice } from "../../kit/Notice";
import { SkeletonChart, SkeletonText } from "../../kit/Skeleton";
import { AnswerGuard } from "../answerGuard";
import { RenameControl } from "../TraderSheet";
import { dateTimeText } from "../traderFormats";
import { traderNames } from "../traderNames";
import { LongRunBlock } from "./LongRunBlock";
import { DEFAULT_DISCLAIMER } from "./listControls";
import { readLongRunCurve } from "./longRunCalls";
import type { LongRunRow, LongRunTrader } from "./longRunRecords";
import { PLATFORM_WORDS, type Platform } from "./platformWords";

/** The long-run sheet of an OKX, Binance or Bitget trader. */
export function PlatformSheet({
  source,
  code,
  name,
  row,
  onClose,
}: {
  source: Platform;
  code: string;
  /** The public name the list knows, before the curve is read. */
  name: string | null;
  row: LongRunRow | null;
  onClose: () => void;
}) {
  const words = PLATFORM_WORDS[source];
  const inputs = `${source}|${code}`;
  const guard = useRef(new AnswerGuard(inputs));
  const [trader, setTrader] = useState<LongRunTrader | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [retry, setRetry] = useState(0);
  const title = useRef<HTMLHeadingElement>(null);
  useSyncExternalStore(traderNames.subscribe, traderNames.snapshot);
  const privateName = traderNames.lookup(source, code);

  // biome-ignore lint/correctness/useExhaustiveDependencies: `inputs` carries the source and code; `retry` reads again
  useEffect(() => {
    guard.current.change(inputs);
    const request = guard.current.begin();
    setTrader(null);
    setError(null);
    readLongRunCurve(apiClient, source, code, request.signal)
      .then((t) => {
        if (request.current()) setTrader(t);
      })
      .catch((e: unknown) => {
        if (request.current()) setError(errorText(e));
      });
    return () => guard.current.abortAll();
  }, [inputs, retry]);

  // biome-ignore lint/correctness/useExhaustiveDependencies: the sheet takes the focus when it shows another trader
  useEffect(() => {
    title.current?.focus();
  }, [inputs]);

  const publicName = trader?.displayName ?? name ?? row?.displayName ?? null;
  const idLine = `${words.idLabel} ${code}`;
  return (
    <section
      className="trending-sheet"
      aria-labelledby="longrun-sheet-title"
      onKeyDown={(e) => {
        if (e.key === "Escape") onClose();
      }}
    >
      <header className="trending-sheet__head">
        <p className="trending-kicker">Fiche · {words.label} · dans la durée</p>
        <h2 id="longrun-sheet-title" ref={title} tabIndex={-1}>
          {privateName ?? publicName ?? code}
        </h2>
        {publicName ? <p>{privateName ? `${publicName} · ${idLine}` : idLine}</p> : null}
        <button type="button" onClick={onClose}>
          Fermer la fiche
        </button>
      </header>
      <RenameControl address={code} current={privateName} source={source} />
      <p className="trending-sources">
        {[
          words.sheetSource,
          row ? `copié par ${compactDollars(row.accountValue)} selon ${words.label}` : null,
          trader ? `PnL quotidien lu le ${dateTimeText(trader.readAt)}` : null,
          "données publiques, sans clé",
        ]
          .filter(Boolean)
          .join(" · ")}
      </p>
      {error ? (
        <div>
          <Notice tone="error">{error}</Notice>
          <button type="button" onClick={() => setRetry((n) => n + 1)}>
            Réessayer
          </button>
        </div>
      ) : trader ? (
        <LongRunBlock
          measures={trader.longRun}
          curve={trader.longRun.curve}
          notes={trader.longRun.notes}
          screenReadAt={null}
          help={words.sheetHelp}
          span={words.span}
        />
      ) : row?.longRun ? (
        <LongRunBlock
          measures={row.longRun}
          curve={null}
          notes={[]}
          screenReadAt={row.readAt}
          screenNote={words.sheetScreenNote}
          help={words.sheetHelp}
          span={words.span}
        />
      ) : (
        <div>
          <p>{words.sheetLoading}</p>
          <SkeletonChart />
          <SkeletonText />
        </div>
      )}
      <p>{words.noCopy}</p>
      <p className="trending-disclaimer">{trader?.disclaimer ?? DEFAULT_DISCLAIMER}</p>
    </section>
  );
}
