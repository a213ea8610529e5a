import { useState } from "react";
import { capitalise } from "../foundation/capitalise";
import { ModuleCatalogue } from "../foundation/frame/moduleCatalogue";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { isMainModuleId } from "../foundation/moduleIds";
import { platform } from "../foundation/platform";
import { preferences, usePreferences } from "../foundation/preferences";
import { Icon } from "../kit/icons";
import { SettingRow, SettingSection, StateChip } from "../kit/SettingRow";
import { AccountAvatar } from "./AccountAvatar";
import { accountSession } from "./account";
import { accountDate } from "./accountDate";
import { ComputerRow } from "./page/ComputerRow";
import { DeletionDialog } from "./page/DeletionDialog";
import { PasswordDialog } from "./page/PasswordDialog";
import { PhotoDialog } from "./page/PhotoDialog";
import { useAccount } from "./useAccount";
import type { UserRecord, Way } from "./userRecord";
import "./screens/screens.css";
import "./accountPage.css";

const wayLabels: Record<Way, string> = {
  email: "Code par e-mail",
  google: "Google",
  apple: "Apple",
  other: "Autre façon",
};
const wayHelp: Record<Way, string> = {
  email:
    "Ton adresse, avec ton mot de passe ou un code à 6 chiffres envoyé à chaque nouvelle connexion.",
  google: "Par ton compte Google : Tavro ne voit jamais ton mot de passe.",
  apple: "Par ton compte Apple : Tavro ne voit jamais ton mot de passe.",
  other: "Par une façon que le logiciel ne propose plus.",
};
const lastWayPhrase: Record<Way, string> = {
  email: "par e-mail",
  google: "par Google",
  apple: "par Apple",
  other: "par une façon que le logiciel ne propose plus",
};

const time = new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit" });

function instant(text: string | null): number | null {
  if (text === null) return null;
  const at = Date.parse(text);
  return Number.isNaN(at) ? null : at;
}

function firstName(user: UserRecord | null): string | null {
  return user?.name?.split(/\s+/u)[0] ?? null;
}

function NameField({ user }: { user: UserRecord | null }) {
  const prefs = usePreferences();
  const [typed, setTyped] = useState<string | null>(null);
  const first = firstName(user);
  return (
    <SettingRow
      label={<label htmlFor="account-name">Ton prénom</label>}
      help={`Tavro t'appelle ainsi dans l'Analyse du jour et dans le menu du compte. Laissé vide : ${
        first ? `celui de ton compte, ${first}` : "l'Analyse du jour dit « Bonjour » seul"
      }.`}
    >
      <input
        id="account-name"
        className="account-input"
        maxLength={40}
        autoComplete="given-name"
        placeholder={first ?? "Ton prénom"}
        value={typed ?? prefs.name ?? ""}
        onChange={(event) => {
          const text = event.currentTarget.value;
          setTyped(text);
          preferences.update((p) => ({ ...p, name: text }));
        }}
        onBlur={() => setTyped(null)}
      />
    </SettingRow>
  );
}

function OpenOnField() {
  const prefs = usePreferences();
  return (
    <SettingRow
      label={<label htmlFor="account-open-on">Page d'ouverture</label>}
      help={`L'onglet sur lequel ${platform.wording.software} s'ouvre, ${platform.wording.nextOpening}.`}
    >
      <select
        id="account-open-on"
        className="account-input"
        value={prefs.openOn}
        onChange={(event) => {
          const id = event.currentTarget.value;
          if (isMainModuleId(id)) preferences.update((p) => ({ ...p, openOn: id }));
        }}
      >
        {ModuleCatalogue.map((entry) => (
          <option key={entry.id} value={entry.id}>
            {entry.label}
          </option>
        ))}
      </select>
    </SettingRow>
  );
}

function SignOutButton() {
  const [leaving, setLeaving] = useState(false);
  return (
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
  );
}

type Open = null | "photo" | "password" | "deletion";

/** The account page: who the user is here, how the account is entered, and its deletion. */
export default function AccountModule({ navigate }: ModuleProps) {
  const account = useAccount();
  const prefs = usePreferences();
  const [open, setOpen] = useState<Open>(null);
  const signedIn = account.status === "signed-in" ? account : null;
  const user = signedIn?.user ?? null;
  const { wording } = platform;
  const displayName = user ? (prefs.name ?? user.name ?? user.email) : "Sans compte";
  const problem = account.status === "unconfigured" ? account.problem : null;
  const created = instant(user?.createdAt ?? null);
  const lastSignIn = instant(user?.lastSignInAt ?? null);
  const passwordSet = instant(user?.passwordSetAt ?? null);
  const dataElsewhere = wording.dataPlace === "le serveur de Tavro";

  return (
    <div className="account-page">
      <header className="account-identity">
        {user ? (
          <button
            type="button"
            className="account-identity__photo"
            aria-label="Changer la photo de profil"
            onClick={() => setOpen("photo")}
          >
            <AccountAvatar name={displayName} size="large" />
            <span className="account-identity__badge" aria-hidden="true">
              <Icon name="camera" size={14} />
            </span>
          </button>
        ) : (
          <AccountAvatar name="" size="large" />
        )}
        <div className="account-identity__text">
          <h2>{displayName}</h2>
          <p>
            {user
              ? user.email
              : problem
                ? "Réglage du projet Supabase à corriger"
                : "Projet Supabase à configurer"}
          </p>
          <p className="account-identity__chips">
            {user ? (
              <StateChip
                state="idle"
                text={wayLabels[user.lastWay]}
                title="Ta dernière façon de te connecter"
              />
            ) : null}
            {signedIn?.offline ? <StateChip state="warn" text="Hors ligne" /> : null}
            {user ? (
              <button type="button" className="account-button" onClick={() => setOpen("photo")}>
                Modifier la photo
              </button>
            ) : null}
          </p>
        </div>
      </header>

      <SettingSection
        id="account-personal"
        title="Personnalisation"
        intro={`Comment Tavro t'appelle, et l'onglet sur lequel ${wording.software} s'ouvre.`}
        icon="user"
      >
        <NameField user={user} />
        <OpenOnField />
      </SettingSection>

      <nav className="account-links" aria-label="Les autres pages du compte">
        <button type="button" className="account-links__item" onClick={() => navigate("settings")}>
          <Icon name="settings" size={18} />
          <span>
            <strong>Paramètres</strong>
            <span>Notifications, IA, moteur, données</span>
          </span>
          <Icon name="chevron-right" size={16} />
        </button>
      </nav>

      <SettingSection
        id="account-connection"
        title="Connexion"
        intro="Ton compte, tes façons d'y entrer, ta session."
        icon="key"
      >
        {user ? (
          <>
            <SettingRow
              label="Adresse e-mail"
              help="Celle de ton compte : en phase 1, seule une adresse invitée en ouvre un."
            >
              {user.email}
            </SettingRow>
            <SettingRow
              label="Moyens de connexion"
              help={
                user.ways.length > 0 ? user.ways.map((w) => wayHelp[w]).join(" ") : wayHelp.other
              }
            >
              {user.ways.length > 0 ? (
                user.ways.map((w) => <StateChip key={w} state="idle" text={wayLabels[w]} />)
              ) : (
                <StateChip state="idle" text="Autre façon" />
              )}
            </SettingRow>
            {created !== null ? (
              <SettingRow label="Membre depuis" help="Le jour où ton compte a été créé.">
                {accountDate(created)}
              </SettingRow>
            ) : null}
            {lastSignIn !== null ? (
              <SettingRow
                label="Dernière connexion"
                help={`La dernière sur ce compte, ${lastWayPhrase[user.lastWay]}.`}
              >
                {accountDate(lastSignIn)} à {time.format(lastSignIn)}
              </SettingRow>
            ) : null}
            <SettingRow
              label="Mot de passe"
              help={
                passwordSet === null
                  ? "Pour te connecter avec ton adresse et un mot de passe : 12 caractères au moins, avec une minuscule, une majuscule, un chiffre et un symbole."
                  : "Avec ton adresse, il ouvre ton compte sur tous tes appareils ; « Mot de passe oublié ? », à la connexion, en choisit un nouveau par un code."
              }
            >
              <span>
                {passwordSet === null ? "Aucun" : `Choisi le ${accountDate(passwordSet)}`}
              </span>
              <button type="button" className="account-button" onClick={() => setOpen("password")}>
                {passwordSet === null ? "Choisir un mot de passe" : "Changer"}
              </button>
            </SettingRow>
            {platform.previewWithoutService ? <ComputerRow user={user} /> : null}
            {dataElsewhere ? (
              <SettingRow
                label="Tes données"
                help="Tes stratégies, ton journal, tes études, tes copies et tes routines, dans un dossier à ton compte : chaque requête vérifiée par ta session. Le détail, et ce qui va ailleurs, dans Paramètres."
              >
                {capitalise(wording.keptOn)}
              </SettingRow>
            ) : null}
            <SettingRow
              label="Session"
              help={
                signedIn?.offline
                  ? "Hors ligne : Tavro s'est ouvert avec ta dernière session, qui se renouvelle dès que la connexion revient."
                  : `Ouverte sur ${wording.sessionPlace}, elle y reste d'un lancement à l'autre. Se déconnecter la ferme sur ${wording.sessionPlace} seulement.`
              }
            >
              <SignOutButton />
            </SettingRow>
          </>
        ) : (
          <SettingRow
            label="Aucun compte ouvert"
            help={
              problem ??
              "Le projet Supabase n'est pas encore configuré : le logiciel s'ouvre sans compte (supabase/README.md)."
            }
          />
        )}
      </SettingSection>

      {user ? (
        <SettingSection
          id="account-deletion"
          title="Supprimer le compte"
          intro="Irréversible au bout de 30 jours."
          icon="trash"
          danger
        >
          <SettingRow
            label="Supprimer mon compte"
            help="Désactivé tout de suite, effacé au bout de 30 jours ; te reconnecter d'ici là annule la suppression."
          >
            <button
              type="button"
              className="account-button account-button--danger"
              onClick={() => setOpen("deletion")}
            >
              Supprimer…
            </button>
          </SettingRow>
        </SettingSection>
      ) : null}

      {user && open === "photo" ? (
        <PhotoDialog name={displayName} onClose={() => setOpen(null)} />
      ) : null}
      {user && open === "password" ? (
        <PasswordDialog
          email={user.email}
          hasPassword={passwordSet !== null}
          onClose={() => setOpen(null)}
        />
      ) : null}
      {user && open === "deletion" ? (
        <DeletionDialog
          userId={user.id}
          email={user.email}
          hasPassword={passwordSet !== null}
          onClose={() => setOpen(null)}
        />
      ) : null}
    </div>
  );
}
