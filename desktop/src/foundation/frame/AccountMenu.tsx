import { type ReactNode, useRef, useState } from "react";
import { AccountAvatar, type AccountState, accountSession, type Way } from "../../account";
import { FloatingMenu, MenuItem } from "../../kit/FloatingMenu";
import { Icon } from "../../kit/icons";
import type { ModuleId } from "../moduleIds";

const wayLabels: Record<Way, string> = {
  email: "Code par e-mail",
  google: "Google",
  apple: "Apple",
  other: "Autre façon",
};

type Props = {
  account: AccountState;
  preferredName: string | null;
  versionLabel: string;
  versionDetail: string;
  page: ModuleId;
  open: (id: ModuleId) => void;
};

export function AccountMenu({
  account,
  preferredName,
  versionLabel,
  versionDetail,
  page,
  open,
}: Props) {
  const trigger = useRef<HTMLButtonElement>(null);
  const [shown, setShown] = useState(false);
  const [leaving, setLeaving] = useState(false);
  if (account.status === "loading" || account.status === "signed-out") return null;

  const signedIn = account.status === "signed-in" ? account : null;
  const name = signedIn ? (preferredName ?? signedIn.user.name ?? signedIn.user.email) : null;
  let face: ReactNode;
  let tooltip: string;
  if (signedIn && name !== null) {
    face = (
      <>
        <AccountAvatar name={name} />
        <span className="frame-account__text">
          <span className="frame-account__name">{name}</span>
          <span className="frame-account__version">
            {signedIn.offline ? "Hors ligne · " : ""}
            {versionLabel}
          </span>
        </span>
      </>
    );
    tooltip = `${signedIn.user.email} · ${wayLabels[signedIn.user.way]}\n${versionDetail}`;
  } else {
    const problem = account.status === "unconfigured" ? account.problem : null;
    face = (
      <>
        <span className="frame-account__icon">
          <Icon name={problem ? "alert" : "lock"} size={18} />
        </span>
        <span className="frame-account__text">
          <span className="frame-account__name">
            {problem ? "Réglage à corriger" : "Sans compte"}
          </span>
          <span className="frame-account__version">
            {problem ? "account/project" : "Supabase à configurer"}
          </span>
        </span>
      </>
    );
    tooltip = `${problem ?? "Le projet Supabase n'est pas encore configuré : le logiciel s'ouvre sans compte (supabase/README.md)."}\n${versionDetail}`;
  }

  const choose = (id: ModuleId) => {
    setShown(false);
    open(id);
  };

  return (
    <>
      <button
        ref={trigger}
        type="button"
        className="frame-account"
        title={shown ? undefined : tooltip}
        aria-haspopup="menu"
        aria-expanded={shown}
        onClick={() => setShown((was) => !was)}
        onKeyDown={(event) => {
          if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            setShown(true);
          }
        }}
      >
        {face}
      </button>
      {shown ? (
        <FloatingMenu
          anchor={trigger}
          label="Compte"
          onClose={() => setShown(false)}
          className="frame-account-menu"
        >
          {signedIn && name !== null ? (
            <div className="frame-account-menu__head">
              <strong>{name}</strong>
              <span>{signedIn.user.email}</span>
            </div>
          ) : null}
          <MenuItem
            aria-current={page === "account" ? "page" : undefined}
            onClick={() => choose("account")}
          >
            <Icon name="user" /> Mon compte
          </MenuItem>
          <MenuItem
            aria-current={page === "settings" ? "page" : undefined}
            onClick={() => choose("settings")}
          >
            <Icon name="settings" /> Paramètres{" "}
            <kbd className="frame-account-menu__keys">Ctrl ,</kbd>
          </MenuItem>
          {signedIn ? (
            <>
              <hr className="frame-account-menu__rule" />
              <MenuItem
                disabled={leaving}
                onClick={async () => {
                  setLeaving(true);
                  await accountSession.signOut();
                  setLeaving(false);
                  setShown(false);
                }}
              >
                <Icon name="log-out" /> {leaving ? "Déconnexion…" : "Se déconnecter"}
              </MenuItem>
            </>
          ) : null}
        </FloatingMenu>
      ) : null}
    </>
  );
}
