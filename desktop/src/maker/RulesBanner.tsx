import { useState } from "react";
import { errorText } from "../foundation/errorText";
import { apiClient } from "../foundation/service";
import { Notice } from "../kit/Notice";
import { readStrategy } from "../strategies";
import { versionRulesText } from "./templateText";

type Props = {
  strategyId: string;
  version: number;
  /** Once the rules are in the message, the banner has done its work. */
  onUsed: () => void;
  onRules: (written: string) => void;
};

/** Offers to write a version's rules into the message when the agent has not seen them. */
export function RulesBanner({ strategyId, version, onUsed, onRules }: Props) {
  const [bannerBusy, setBannerBusy] = useState(false);
  const [bannerError, setBannerError] = useState<string | null>(null);
  const giveRules = () => {
    setBannerBusy(true);
    setBannerError(null);
    readStrategy(apiClient, strategyId).then(
      (detail) => {
        setBannerBusy(false);
        onUsed();
        onRules(versionRulesText(detail.version, detail.lines));
      },
      (error: unknown) => {
        setBannerBusy(false);
        setBannerError(errorText(error));
      },
    );
  };
  return (
    <div className="maker-banner">
      <p className="maker-banner__title">{`L'agent ne connaît pas encore les règles de la version ${version}.`}</p>
      <p>
        Cette version vient d'un modèle, pas d'une discussion. Pour la modifier avec l'agent,
        donne-lui d'abord ses règles : elles s'écrivent dans ton message, que tu complètes avant de
        l'envoyer.
      </p>
      <button type="button" className="kit-button" aria-disabled={bannerBusy} onClick={giveRules}>
        {bannerBusy ? "Lecture des règles…" : "Les lui donner"}
      </button>
      {bannerError !== null ? <Notice tone="error">{bannerError}</Notice> : null}
    </div>
  );
}
