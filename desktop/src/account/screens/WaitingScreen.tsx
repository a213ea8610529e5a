import { ScreenFrame } from "./ScreenFrame";

export function WaitingScreen({
  providerName,
  onCancel,
}: {
  providerName: string;
  onCancel: () => void;
}) {
  return (
    <ScreenFrame title="Continue dans ton navigateur" movingMark>
      <p className="account-card__status" role="status">
        La page de {providerName} s'est ouverte dans ton navigateur. Connecte-toi, puis accepte
        d'ouvrir Tavro : la connexion se termine ici.
      </p>
      <button type="button" className="account-button account-button--quiet" onClick={onCancel}>
        Annuler
      </button>
    </ScreenFrame>
  );
}
