import { AccountAvatar, useAccount } from "../account";
import { ModuleIcon } from "../foundation/frame/ModuleIcon";
import { moduleEntry } from "../foundation/frame/moduleCatalogue";
import type { ModuleId } from "../foundation/moduleIds";
import { usePreferences } from "../foundation/preferences";
import { Icon } from "../kit/icons";
import { plusModules } from "./phoneTabs";

/** The "Plus" page: the modules without a tab, then the account side. */
export function PlusPage({ open }: { open: (id: ModuleId) => void }) {
  const account = useAccount();
  const prefs = usePreferences();
  const signedIn = account.status === "signed-in" ? account : null;
  const name = signedIn ? (prefs.name ?? signedIn.user.name ?? signedIn.user.email) : "Sans compte";
  const line = signedIn ? signedIn.user.email : "Projet Supabase à configurer";
  return (
    <section className="phone-plus" aria-labelledby="phone-plus-title">
      <h1 id="phone-plus-title" className="phone-pane__title">
        Plus
      </h1>
      <h2 className="phone-plus__group">Modules</h2>
      <ul className="phone-plus__cells">
        {plusModules.map((id) => (
          <li key={id}>
            <button type="button" className="phone-plus__cell" onClick={() => open(id)}>
              <span className="phone-plus__icon">
                <ModuleIcon id={id} size={20} />
              </span>
              <span className="phone-plus__label">{moduleEntry(id).label}</span>
              <Icon name="chevron-right" size={16} className="phone-plus__chevron" />
            </button>
          </li>
        ))}
      </ul>
      <h2 className="phone-plus__group">Compte</h2>
      <ul className="phone-plus__cells">
        <li>
          <button
            type="button"
            className="phone-plus__cell phone-plus__cell--profile"
            onClick={() => open("account")}
          >
            {signedIn ? (
              <AccountAvatar name={name} />
            ) : (
              <span className="phone-plus__icon">
                <Icon name="lock" size={20} />
              </span>
            )}
            <span className="phone-plus__label">
              <span className="phone-plus__name">{name}</span>
              <span className="phone-plus__line">{line}</span>
            </span>
            <Icon name="chevron-right" size={16} className="phone-plus__chevron" />
          </button>
        </li>
        <li>
          <button type="button" className="phone-plus__cell" onClick={() => open("settings")}>
            <span className="phone-plus__icon">
              <Icon name="settings" size={20} />
            </span>
            <span className="phone-plus__label">Paramètres</span>
            <Icon name="chevron-right" size={16} className="phone-plus__chevron" />
          </button>
        </li>
      </ul>
    </section>
  );
}
