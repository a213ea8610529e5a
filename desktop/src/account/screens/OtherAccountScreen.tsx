import { useState } from "react";
import { accountSession } from "../account";
import { ScreenFrame } from "./ScreenFrame";

export function OtherAccountScreen({ ownerEmail }: { ownerEmail: string }) {
  const [leaving, setLeaving] = useState(false);
  return (
    <ScreenFrame title="Ce poste a déjà son compte">
      <p className="account-card__lead">
        Le compte {ownerEmail} s'y est connecté le premier, et les données de ce poste sont les
        siennes. En phase 1, un poste n'a qu'un compte : connecte-toi avec celui-là, ou utilise un
        autre poste.
      </p>
      <button
        type="button"
        className="account-button"
        disabled={leaving}
        onClick={async () => {
          setLeaving(true);
          await accountSession.signOut();
          setLeaving(false);
        }}
      >
        {leaving ? "Déconnexion…" : "Se déconnecter"}
      </button>
    </ScreenFrame>
  );
}
