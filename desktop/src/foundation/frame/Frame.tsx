import {
  type ComponentType,
  useCallback,
  useEffect,
  useRef,
  useState,
  useSyncExternalStore,
} from "react";
import { useAccount } from "../../account";
import { Backdrop } from "../../kit/Backdrop";
import { Icon } from "../../kit/icons";
import { BrandButton } from "../../kit/Wordmark";
import type { ApiClient } from "../apiClient";
import { frameHealth } from "../frameHealth";
import { useHealthPoll } from "../healthPoll";
import type { ModuleId } from "../moduleIds";
import { platform } from "../platform";
import { preferences, usePreferences } from "../preferences";
import { buildSettings } from "../settings";
import { AccountMenu } from "./AccountMenu";
import type { BackgroundTask } from "./backgroundTask";
import { ModuleNav } from "./ModuleNav";
import { ModulePane } from "./ModulePane";
import { keptAliveModules, moduleEntry } from "./moduleCatalogue";
import type { ModuleProps } from "./moduleProps";
import { NavigationStore } from "./navigation";
import { StatusChips } from "./StatusChips";
import { useSettingsShortcut } from "./settingsShortcut";
import { versionDetail, versionLabel } from "./versionText";
import "./frame.css";

/** The desktop window's content once signed in: the top bar and the page of the current module. */
export function Frame({
  client,
  pages,
  background = [],
}: {
  client: ApiClient;
  /** The page of each module, from the registry at the top: the frame imports no module. */
  pages: Readonly<Record<ModuleId, ComponentType<ModuleProps>>>;
  /** Modules' work for the whole session, from the same registry. */
  background?: readonly BackgroundTask[];
}) {
  const [navigation] = useState(() => new NavigationStore(preferences.read().openOn));
  const state = useSyncExternalStore(navigation.subscribe, navigation.getState);
  const health = useHealthPoll(client);
  useEffect(() => frameHealth.publish(health), [health]);
  const account = useAccount();
  const prefs = usePreferences();
  const content = useRef<HTMLDivElement>(null);
  const { page } = state;

  const openSettings = useCallback(() => navigation.navigate("settings"), [navigation]);
  useEffect(() => {
    const stops = background.map((task) => task(navigation.navigate));
    return () => {
      for (const stop of stops) stop();
    };
  }, [background, navigation]);
  useSettingsShortcut(openSettings);

  // biome-ignore lint/correctness/useExhaustiveDependencies: every page change scrolls back to the top
  useEffect(() => {
    content.current?.scrollTo?.({ top: 0 });
  }, [page]);

  const detail = versionDetail(buildSettings.version, health, platform.remote, platform.wording);
  const panes: ModuleId[] = [...state.kept, ...(keptAliveModules.has(page) ? [] : [page])];

  return (
    <div className="frame">
      <Backdrop scroller={content} still={moduleEntry(page).layout === "fill"} />
      <header className="frame-bar">
        <BrandButton
          title="Page d'ouverture"
          aria-label="Tavro, page d'ouverture"
          onClick={() => navigation.navigate(preferences.read().openOn)}
        />
        <ModuleNav page={page} navigate={navigation.navigate} />
        <div className="frame-bar__end">
          <StatusChips health={health} remote={platform.remote} wording={platform.wording} />
          <AccountMenu
            account={account}
            preferredName={prefs.name}
            versionLabel={versionLabel(buildSettings.version)}
            versionDetail={detail}
            page={page}
            open={navigation.navigate}
          />
          <button
            type="button"
            className="frame-gear"
            title="Paramètres (Ctrl + ,)"
            aria-label="Paramètres"
            aria-current={page === "settings" ? "page" : undefined}
            onClick={openSettings}
          >
            <Icon name="settings" size={18} />
          </button>
        </div>
      </header>
      <div ref={content} className="frame-content">
        {panes.map((id) => (
          <ModulePane
            key={keptAliveModules.has(id) ? id : `${id}:fresh`}
            id={id}
            kept={keptAliveModules.has(id)}
            page={pages[id]}
            active={id === page}
            open={state.requests[id] ?? null}
            navigate={navigation.navigate}
            report={(item, followed) => navigation.report(id, item, followed)}
          />
        ))}
      </div>
    </div>
  );
}
