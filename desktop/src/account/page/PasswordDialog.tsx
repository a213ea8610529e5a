import { useState } from "react";
import { Dialog } from "../../kit/Dialog";
import { Notice } from "../../kit/Notice";
import { accountSession } from "../account";
import { checkPassword } from "../passwordRules";
import { CodeField } from "../screens/CodeField";
import { PasswordField } from "../screens/PasswordField";
import { RuleList } from "../screens/RuleList";
import { codeLength } from "../signInCode";

type Step = "password" | "code" | "done";
type Busy = null | "saving" | "sending" | "checking";

const busyLabels = {
  saving: "Enregistrement…",
  sending: "Envoi du code…",
  checking: "Vérification…",
} as const;

type Props = { email: string; hasPassword: boolean; onClose: () => void };

export function PasswordDialog({ email, hasPassword, onClose }: Props) {
  const [step, setStep] = useState<Step>("password");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState<Busy>(null);
  const [problem, setProblem] = useState<string | null>(null);

  const save = async () => {
    const objection = checkPassword(password);
    if (objection) return setProblem(objection);
    setProblem(null);
    setBusy("saving");
    const result = await accountSession.changePassword(password);
    if (result.result === "done") {
      setBusy(null);
      return setStep("done");
    }
    if (result.result === "refused") {
      setBusy(null);
      return setProblem(result.text);
    }
    setBusy("sending");
    const failure = await accountSession.sendCode(email);
    setBusy(null);
    if (failure) return setProblem(failure);
    setStep("code");
  };

  const confirm = async () => {
    if (code.length !== codeLength) return setProblem("Le code a 6 chiffres.");
    setProblem(null);
    setBusy("checking");
    const failure = await accountSession.verifyCode(email, code);
    if (failure) {
      setBusy(null);
      return setProblem(failure);
    }
    setBusy("saving");
    const result = await accountSession.changePassword(password);
    setBusy(null);
    if (result.result === "done") return setStep("done");
    setProblem(
      result.result === "refused"
        ? result.text
        : "Il faut encore confirmer par un code : réessaie dans un instant.",
    );
  };

  const main =
    step === "done" ? (
      <button type="button" className="account-button account-button--main" onClick={onClose}>
        Fermer
      </button>
    ) : (
      <>
        <button type="button" className="account-button" disabled={busy !== null} onClick={onClose}>
          Annuler
        </button>
        <button
          type="submit"
          form="account-password-form"
          className="account-button account-button--main"
          disabled={busy !== null}
        >
          {busy ? busyLabels[busy] : step === "code" ? "Confirmer" : "Enregistrer"}
        </button>
      </>
    );

  return (
    <Dialog
      title={hasPassword ? "Changer de mot de passe" : "Choisir un mot de passe"}
      eyebrow="Mon compte"
      onClose={onClose}
      canClose={() => busy === null}
      footer={main}
    >
      <form
        id="account-password-form"
        className="account-dialog-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void (step === "code" ? confirm() : save());
        }}
      >
        {step === "password" ? (
          <>
            <p>
              {hasPassword
                ? "Le nouveau mot de passe remplace l'ancien, sur tous tes appareils."
                : `Pour te connecter aussi avec ${email} et un mot de passe. Tes autres moyens de connexion restent.`}
            </p>
            <label htmlFor="account-new-password">Nouveau mot de passe</label>
            <PasswordField
              id="account-new-password"
              value={password}
              onChange={setPassword}
              autoComplete="new-password"
            />
            <RuleList password={password} />
          </>
        ) : null}
        {step === "code" ? (
          <>
            <p>
              Pour changer de mot de passe, il faut une connexion de moins de 24 heures : un code à
              6 chiffres est parti vers {email}.
            </p>
            <label htmlFor="account-password-code">Code reçu</label>
            <CodeField
              id="account-password-code"
              ref={null}
              phone={false}
              value={code}
              onChange={setCode}
            />
          </>
        ) : null}
        {step === "done" ? (
          <p className="account-done">
            <span aria-hidden="true">✓</span> Mot de passe enregistré : tu peux te connecter avec{" "}
            {email} et ce mot de passe. Tes autres moyens de connexion restent.
          </p>
        ) : null}
        {problem ? <Notice tone="error">{problem}</Notice> : null}
      </form>
    </Dialog>
  );
}
