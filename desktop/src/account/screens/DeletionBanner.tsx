import { accountSession } from "../account";
import { accountDate } from "../accountDate";

export function DeletionBanner({ requestedAt }: { requestedAt: number }) {
  return (
    <div className="account-banner" role="status">
      <span className="account-banner__check" aria-hidden="true">
        ✓
      </span>
      <p>
        <strong>Suppression annulée.</strong> Tu t'es reconnecté : ton compte, dont tu avais demandé
        la suppression le {accountDate(requestedAt)}, reste ouvert, avec tout ce qu'il contient.
      </p>
      <button
        type="button"
        className="account-banner__close"
        aria-label="Fermer"
        onClick={() => accountSession.forgetCancelledDeletion()}
      >
        ×
      </button>
    </div>
  );
}
