import { ProblemNotice } from "./ProblemNotice";
import { ScreenFrame } from "./ScreenFrame";

/** Shown by the phone frame when the auth project is not configured. */
export function UnavailableScreen({ problem }: { problem: string | null }) {
  return (
    <ScreenFrame title="Connexion indisponible">
      <p className="account-card__lead">
        Le site ne trouve pas le projet des comptes de Tavro : sans compte, il ne s'ouvre pas.
        Réessaie un peu plus tard.
      </p>
      <ProblemNotice text={problem} />
    </ScreenFrame>
  );
}
