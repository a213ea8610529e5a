import { type FormEvent, type ReactNode, useEffect, useRef, useState } from "react";
import { BusyMark } from "../../kit/BusyMark";
import { accountSession } from "../account";
import type { PhoneOpener, Provider } from "../accountSession";
import { checkPassword } from "../passwordRules";
import { addressPattern, codeLength } from "../signInCode";
import { CodeField } from "./CodeField";
import { PasswordField } from "./PasswordField";
import { ProblemNotice } from "./ProblemNotice";
import { ProviderMark } from "./ProviderMark";
import { RuleList } from "./RuleList";
import { ScreenFrame } from "./ScreenFrame";
import { useResendDelay } from "./useResendDelay";
import { WaitingScreen } from "./WaitingScreen";

type Mode = "password" | "address" | "code" | "choose";
type Purpose = "sign-in" | "create" | "reset";
type Busy = null | Provider | "password" | "send" | "verify" | "choose" | "leave";

const providers: readonly { id: Provider; name: string; button: string }[] = [
  { id: "google", name: "Google", button: "Continuer avec Google" },
  { id: "apple", name: "Apple", button: "Continuer avec Apple" },
];

const sampleAddress = "camille@exemple.fr";

type Props = {
  notice: string | null;
  /** Inside the desktop shell a provider page opens in the system browser; the screen then waits. */
  inShell: boolean;
  /** Inside the phone frame. */
  phone?: boolean;
  opener?: PhoneOpener;
};

function titleOf(mode: Mode, purpose: Purpose): string {
  if (mode === "choose")
    return purpose === "create" ? "Choisis ton mot de passe" : "Nouveau mot de passe";
  if (mode === "password" || purpose === "sign-in") return "Se connecter";
  return purpose === "create" ? "Créer ton compte" : "Mot de passe oublié";
}

function leadOf(mode: Mode, purpose: Purpose): string | null {
  if (mode !== "address") return null;
  if (purpose === "create") {
    return "Un code à 6 chiffres confirme ton adresse, puis tu choisis ton mot de passe. Sur invitation pendant la phase 1.";
  }
  if (purpose === "reset") {
    return "Un code à 6 chiffres confirme que l'adresse est la tienne, puis tu choisis un nouveau mot de passe.";
  }
  return null;
}

export function SignInForm({ notice, inShell, phone = false, opener }: Props) {
  const [mode, setMode] = useState<Mode>("password");
  const [purpose, setPurpose] = useState<Purpose>("sign-in");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState<Busy>(null);
  const [openProvider, setOpenProvider] = useState<Provider | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [sentAt, setSentAt] = useState(0);
  const codeInput = useRef<HTMLInputElement>(null);
  const resendIn = useResendDelay(sentAt);

  useEffect(() => {
    if (mode === "code") codeInput.current?.focus();
  }, [mode]);

  const shownProblem = problem ?? notice;

  const goTo = (nextMode: Mode, nextPurpose: Purpose) => {
    setProblem(null);
    setMode(nextMode);
    setPurpose(nextPurpose);
  };

  const clearProblems = () => {
    accountSession.clearNotice();
    setProblem(null);
  };

  const checkedAddress = (): string | null => {
    const address = email.trim();
    if (addressPattern.test(address)) return address;
    setProblem(`Écris une adresse e-mail complète, comme ${sampleAddress}.`);
    return null;
  };

  const during = async (action: Exclude<Busy, null>, work: () => Promise<void>) => {
    setBusy(action);
    try {
      await work();
    } finally {
      setBusy(null);
    }
  };

  const startProvider = (provider: Provider) => {
    clearProblems();
    void during(provider, async () => {
      if (phone) {
        const objection = await accountSession.providerCheck(provider);
        if (objection) {
          setProblem(objection);
          return;
        }
      }
      const failure = await accountSession.browserSignIn(provider, opener);
      if (failure) setProblem(failure);
      else if (inShell) setOpenProvider(provider);
    });
  };

  const signInWithPassword = () => {
    clearProblems();
    const address = checkedAddress();
    if (address === null) return;
    if (password === "") {
      setProblem("Écris ton mot de passe, ou reçois un code à la place.");
      return;
    }
    void during("password", async () => {
      const failure = await accountSession.signInWithPassword(address, password);
      if (failure) setProblem(failure);
    });
  };

  const sendCode = () => {
    clearProblems();
    const address = checkedAddress();
    if (address === null) return;
    void during("send", async () => {
      const failure = await accountSession.sendCode(address);
      if (failure) {
        setProblem(failure);
        return;
      }
      setEmail(address);
      setCode("");
      setSentAt(Date.now());
      setMode("code");
    });
  };

  const verify = (typed = code) => {
    clearProblems();
    if (!new RegExp(`^\\d{${codeLength}}$`).test(typed)) {
      setProblem("Le code a 6 chiffres.");
      return;
    }
    void during("verify", async () => {
      const failure =
        purpose === "sign-in"
          ? await accountSession.verifyCode(email, typed)
          : await accountSession.verifyCodeForNewPassword(email, typed);
      if (failure) {
        setProblem(failure);
        if (phone) codeInput.current?.select();
        return;
      }
      if (purpose !== "sign-in") {
        setNewPassword("");
        setProblem(null);
        setMode("choose");
      }
    });
  };

  const saveNewPassword = () => {
    clearProblems();
    const objection = checkPassword(newPassword);
    if (objection) {
      setProblem(objection);
      return;
    }
    void during("choose", async () => {
      const failure = await accountSession.setNewPassword(newPassword);
      if (failure) setProblem(failure);
    });
  };

  const cancelNewPassword = () => {
    clearProblems();
    void during("leave", async () => {
      await accountSession.cancelNewPassword();
      setNewPassword("");
      goTo("password", "sign-in");
    });
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy !== null) return;
    if (mode === "password") signInWithPassword();
    else if (mode === "address") sendCode();
    else if (mode === "code") verify();
    else saveNewPassword();
  };

  if (openProvider && inShell) {
    const name = providers.find((p) => p.id === openProvider)?.name ?? "";
    return <WaitingScreen providerName={name} onCancel={() => setOpenProvider(null)} />;
  }

  const lead = leadOf(mode, purpose);
  const showProviders = mode === "password" || (mode === "address" && purpose === "sign-in");
  const anyBusy = busy !== null;
  const link = (label: string, onClick: () => void, disabled = false): ReactNode => (
    <button type="button" className="account-link" onClick={onClick} disabled={disabled || anyBusy}>
      {label}
    </button>
  );

  return (
    <ScreenFrame title={titleOf(mode, purpose)}>
      {lead ? <p className="account-card__lead">{lead}</p> : null}
      <ProblemNotice text={shownProblem} />
      {showProviders ? (
        <>
          <div className="account-providers">
            {providers.map((provider) => (
              <button
                key={provider.id}
                type="button"
                className="account-button account-button--provider"
                disabled={anyBusy}
                onClick={() => startProvider(provider.id)}
              >
                {busy === provider.id ? <BusyMark /> : <ProviderMark provider={provider.id} />}
                {busy === provider.id ? "Ouverture…" : provider.button}
              </button>
            ))}
          </div>
          <p className="account-separator">
            <span>ou par e-mail</span>
          </p>
        </>
      ) : null}
      <form className="account-form" onSubmit={submit} noValidate>
        {mode === "password" || mode === "address" ? (
          <>
            <label className="account-label" htmlFor="account-email">
              Adresse e-mail
            </label>
            <input
              id="account-email"
              className="account-input"
              type="email"
              autoComplete="email"
              placeholder={sampleAddress}
              value={email}
              onChange={(event) => setEmail(event.target.value)}
            />
          </>
        ) : null}
        {mode === "password" ? (
          <>
            <div className="account-label-row">
              <label className="account-label" htmlFor="account-password">
                Mot de passe
              </label>
              {link("Mot de passe oublié ?", () => goTo("address", "reset"))}
            </div>
            <PasswordField
              id="account-password"
              value={password}
              onChange={setPassword}
              autoComplete="current-password"
            />
            <MainButton
              busy={busy === "password"}
              disabled={anyBusy}
              label="Se connecter"
              busyLabel="Connexion…"
            />
            <div className="account-links">
              {link("Recevoir un code à la place", () => goTo("address", "sign-in"))}
              {link("Créer un compte", () => goTo("address", "create"))}
            </div>
          </>
        ) : null}
        {mode === "address" ? (
          <>
            <MainButton
              busy={busy === "send"}
              disabled={anyBusy}
              label="Recevoir un code"
              busyLabel="Envoi du code…"
            />
            <div className="account-links">
              {link(
                purpose === "create" ? "J'ai déjà un compte" : "Se connecter avec un mot de passe",
                () => goTo("password", "sign-in"),
              )}
            </div>
          </>
        ) : null}
        {mode === "code" ? (
          <>
            <p className="account-card__status" role="status">
              Un code à 6 chiffres est parti vers {email}. Regarde aussi dans les indésirables.
            </p>
            <label className="account-label" htmlFor="account-code">
              Code reçu
            </label>
            <CodeField
              id="account-code"
              ref={codeInput}
              phone={phone}
              value={code}
              onChange={(next) => {
                const previous = code;
                setCode(next);
                if (phone && next.length === codeLength && next !== previous && busy === null)
                  verify(next);
              }}
            />
            <MainButton
              busy={busy === "verify"}
              disabled={anyBusy}
              label={purpose === "sign-in" ? "Se connecter" : "Continuer"}
              busyLabel="Vérification…"
            />
            <div className="account-links">
              {link(
                resendIn > 0 ? `Renvoyer un code (dans ${resendIn} s)` : "Renvoyer un code",
                sendCode,
                resendIn > 0,
              )}
              {link("Changer d'adresse", () => goTo("address", purpose))}
            </div>
          </>
        ) : null}
        {mode === "choose" ? (
          <>
            <p className="account-card__status">
              Adresse confirmée : {email}.{" "}
              {purpose === "create"
                ? "Choisis le mot de passe de ton compte."
                : "Choisis ton nouveau mot de passe."}
            </p>
            <input
              type="text"
              name="username"
              autoComplete="username"
              value={email}
              readOnly
              hidden
            />
            <label className="account-label" htmlFor="account-new-password">
              {purpose === "create" ? "Mot de passe" : "Nouveau mot de passe"}
            </label>
            <PasswordField
              id="account-new-password"
              value={newPassword}
              onChange={setNewPassword}
              autoComplete="new-password"
            />
            <RuleList password={newPassword} />
            <MainButton
              busy={busy === "choose"}
              disabled={anyBusy}
              label={purpose === "create" ? "Créer mon compte" : "Enregistrer et me connecter"}
              busyLabel="Enregistrement…"
            />
            <div className="account-links">{link("Annuler", cancelNewPassword)}</div>
          </>
        ) : null}
      </form>
    </ScreenFrame>
  );
}

function MainButton({
  busy,
  disabled,
  label,
  busyLabel,
}: {
  busy: boolean;
  disabled: boolean;
  label: string;
  busyLabel: string;
}) {
  return (
    <button type="submit" className="account-button account-button--main" disabled={disabled}>
      {busy ? <BusyMark /> : null}
      {busy ? busyLabel : label}
    </button>
  );
}
