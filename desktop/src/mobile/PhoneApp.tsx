import { type ComponentType, useEffect, useState } from "react";
import { accountSession, Gate } from "../account";
import type { ApiClient } from "../foundation/apiClient";
import type { BackgroundTask } from "../foundation/frame/backgroundTask";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import type { ModuleId } from "../foundation/moduleIds";
import { usePreferences } from "../foundation/preferences";
import { buildSettings } from "../foundation/settings";
import { markPhoneShell } from "../kit/phoneShell";
import { PhoneFrame } from "./PhoneFrame";
import { type PhoneHost, readPhoneHost } from "./phoneHost";
import { ProviderPageOpener } from "./providerPageOpener";
import { checkForUpdate, type UpdateOffer } from "./updateCheck";

type Props = {
  client: ApiClient;
  pages: Readonly<Record<ModuleId, ComponentType<ModuleProps>>>;
  background?: readonly BackgroundTask[];
  /** The phone application's bridge; none in a phone preview. */
  host?: PhoneHost | null;
};

/** The document's marks while the phone frame is up: the mobile shell and the text size. */
function usePhoneMarks() {
  const { textSize } = usePreferences();
  useEffect(() => markPhoneShell(), []);
  useEffect(() => {
    const root = document.documentElement;
    root.dataset.tavroTextSize = textSize;
    return () => {
      delete root.dataset.tavroTextSize;
    };
  }, [textSize]);
}

/** Addresses the system hands over, the launch address first, go to the session's return handling. */
function useHandedAddresses(host: PhoneHost | null, opener: ProviderPageOpener | null) {
  useEffect(() => {
    if (!host || !opener) return;
    let live = true;
    const stop = host.onAddress((address) => opener.handleAddress(address));
    host
      .launchAddress()
      .then((address) => {
        if (live && address) opener.handleAddress(address);
      })
      .catch(() => undefined);
    return () => {
      live = false;
      stop();
    };
  }, [host, opener]);
}

/** The system's back gesture walks the page history back (a sheet on top closes first). */
function useBackGesture(host: PhoneHost | null) {
  useEffect(() => host?.onBack(() => window.history.back()), [host]);
}

function useUpdateOffer(host: PhoneHost | null): UpdateOffer | null {
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  useEffect(() => {
    if (host?.os !== "android") return;
    let live = true;
    void checkForUpdate(buildSettings.phone.updateManifest, host.build, (address) =>
      host.fetchJson(address),
    ).then((found) => {
      if (live) setOffer(found);
    });
    return () => {
      live = false;
    };
  }, [host]);
  return offer;
}

/** The narrow layout: the phone frame behind the sign-in gate, over the phone's host. */
export default function PhoneApp({ client, pages, background, host = readPhoneHost() }: Props) {
  const [opener] = useState(() => (host ? new ProviderPageOpener(host, accountSession) : null));
  usePhoneMarks();
  useHandedAddresses(host, opener);
  useBackGesture(host);
  const update = useUpdateOffer(host);
  return (
    <Gate
      client={client}
      claimComputer={false}
      inShell={false}
      phone
      {...(opener ? { opener: opener.opener } : {})}
    >
      <PhoneFrame
        client={client}
        pages={pages}
        background={background ?? []}
        update={update}
        native={host !== null}
      />
    </Gate>
  );
}
