import { useState } from "react";
import { platform } from "../../foundation/platform";
import { apiClient } from "../../foundation/service";
import { Dialog } from "../../kit/Dialog";
import { Notice } from "../../kit/Notice";
import { accountSession } from "../account";
import { accountDate } from "../accountDate";
import { releaseComputer } from "../computerClaim";
import { CodeField } from "../screens/CodeField";
import { PasswordField } from "../screens/PasswordField";
import { codeLength } from "../signInCode";

const DELAY_MS = 30 * 86400000;

type Props = {
  userId: string;
  email: string;
  hasPassword: boolean;
  onClose: () => void;
};

export function DeletionDialog({ userId, email, hasPassword, onClose }: Props) {
  const [step, setStep] = useState<"explain" | "prove">("explain");
  const [method, setMethod] = useState<"password" | "code">(hasPassword ? "password" : "code");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [codeSent, setCodeSent] = useState(false);
  const [busy, setBusy] = useState<null | "sending" | "deleting">(null);
  const [problem, setProblem] = useState<string | null>(null);
  const eraseDay = accountDate(Date.now() + DELAY_MS);
  const remote = platform.remote;

  const sendCode = async () => {
    setProblem(null);
    setBusy("sending");
    const failure = await accountSession.sendCode(email);
    setBusy(null);
    if (failure) return setProblem(failure);
    setCodeSent(true);
  };

  const remove = async () => {
    if (method === "password" && password === "")
      return setProblem("Écris ton mot de passe, ou confirme avec un code.");
    if (method === "code" && code.length !== codeLength) return setProblem("Le code a 6 chiffres.");
    setProblem(null);
    setBusy("deleting");
    const proofFailure =
      method === "password"
        ? await accountSession.signInWithPassword(email, password)
        : await accountSession.verifyCode(email, code);
    if (proofFailure) {
      setBusy(null);
      return setProblem(proofFailure);
    }
    const answer = await accountSession.requestDeletion();
    if (answer.result !== "asked") {
      setBusy(null);
      if (answer.result === "needs-proof") {
        setCodeSent(false);
        setCode("");
        return setProblem("La preuve a expiré : confirme de nouveau.");
      }
      return setProblem(answer.text);
    }
    if (platform.previewWithoutService) {
      try {
        await releaseComputer(apiClient, userId);
      } catch {
        // The computer is freed anyway once the account is erased.
      }
    }
    await accountSession.farewell(answer.eraseAfter);
  };

  const footer =
    step === "explain" ? (
      <>
        <button type="button" className="account-button" onClick={onClose}>
          Annuler
        </button>
        <button
          type="button"
          className="account-button account-button--danger"
          onClick={() => setStep("prove")}
        >
          Continuer
        </button>
      </>
    ) : (
      <>
        <button type="button" className="account-button" disabled={busy !== null} onClick={onClose}>
          Annuler
        </button>
        <button
          type="submit"
          form="account-deletion-form"
          className="account-button account-button--danger"
          disabled={busy !== null}
        >
          {busy === "sending"
            ? "Envoi du code…"
            : busy === "deleting"
              ? "Suppression…"
              : method === "code" && !codeSent
                ? "Recevoir un code"
                : "Supprimer mon compte"}
        </button>
      </>
    );

  return (
    <Dialog
      title="Supprimer ton compte ?"
      eyebrow="Mon compte"
      onClose={onClose}
      canClose={() => busy === null}
      footer={footer}
    >
      {step === "explain" ? (
        <div className="account-dialog-text">
          <p>
            <strong>Tout de suite</strong> : tu es déconnecté partout, sur tous tes appareils.
          </p>
          <p>
            <strong>Le {eraseDay}</strong>, ton compte (<strong>{email}</strong>) est effacé avec sa
            photo, et le service efface ce qu'il garde pour toi :{" "}
            {remote
              ? "tes stratégies, ton journal, tes études, tes routines et ta progression dans le cours, "
              : ""}
            tes copies et tes stratégies en direct ; ses sauvegardes chiffrées les gardent 31 jours
            de plus au plus.
          </p>
          {platform.previewWithoutService ? (
            <p>
              <strong>Sur ce poste</strong> : il redevient libre, et tes fichiers y restent, dans le
              dossier des données du moteur (Paramètres, Données et confidentialité) : à toi de les
              garder ou de les supprimer.
            </p>
          ) : null}
          <p>
            <strong>D'ici là</strong>, te reconnecter annule la suppression. Ton invitation reste :
            la même adresse pourra recréer un compte.
          </p>
        </div>
      ) : (
        <form
          id="account-deletion-form"
          className="account-dialog-form"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            void (method === "code" && !codeSent ? sendCode() : remove());
          }}
        >
          <p>
            Pour confirmer que c'est bien toi,{" "}
            {method === "password" ? "écris ton mot de passe" : `reçois un code à ${email}`}. Ton
            compte sera supprimé le <strong>{eraseDay}</strong>.
          </p>
          {method === "password" ? (
            <>
              <label htmlFor="account-deletion-password">Mot de passe</label>
              <PasswordField
                id="account-deletion-password"
                value={password}
                onChange={setPassword}
                autoComplete="current-password"
              />
            </>
          ) : codeSent ? (
            <>
              <p>Un code à 6 chiffres est parti vers {email}.</p>
              <label htmlFor="account-deletion-code">Code reçu</label>
              <CodeField
                id="account-deletion-code"
                ref={null}
                phone={false}
                value={code}
                onChange={setCode}
              />
            </>
          ) : null}
          <button
            type="button"
            className="account-link"
            disabled={busy !== null}
            onClick={() => {
              setMethod(method === "password" ? "code" : "password");
              setProblem(null);
            }}
          >
            {method === "password"
              ? "Confirmer avec un code plutôt"
              : "Confirmer avec mon mot de passe"}
          </button>
          {problem ? <Notice tone="error">{problem}</Notice> : null}
        </form>
      )}
    </Dialog>
  );
}
