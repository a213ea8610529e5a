import {
  type ComponentType,
  type ReactNode,
  Suspense,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  useSyncExternalStore,
} from "react";
import type { ApiClient } from "../foundation/apiClient";
import type { BackgroundTask } from "../foundation/frame/backgroundTask";
import { ModuleIcon } from "../foundation/frame/ModuleIcon";
import { keptAliveModules, moduleEntry } from "../foundation/frame/moduleCatalogue";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { browserPageHistory, type PageHistory } from "../foundation/frame/navigation";
import { frameHealth } from "../foundation/frameHealth";
import { useHealthPoll } from "../foundation/healthPoll";
import type { ModuleId } from "../foundation/moduleIds";
import { platform } from "../foundation/platform";
import { preferences } from "../foundation/preferences";
import { Icon } from "../kit/icons";
import { SegmentedControl } from "../kit/SegmentedControl";
import { SkeletonCard } from "../kit/Skeleton";
import { StatusDot } from "../kit/StatusDot";
import { scrollIntoStrip } from "../kit/stripScroll";
import { Wordmark } from "../kit/Wordmark";
import { PlusPage } from "./PlusPage";
import { PhoneNavigation } from "./phoneNavigation";
import { phoneTabs, tabOf } from "./phoneTabs";
import type { UpdateOffer } from "./updateCheck";
import "../foundation/frame/frame.css";
import "./phoneFrame.css";

type Props = {
  client: ApiClient;
  pages: Readonly<Record<ModuleId, ComponentType<ModuleProps>>>;
  background?: readonly BackgroundTask[];
  /** The update found for this build, if any. */
  update?: UpdateOffer | null;
  /** Inside the phone application: its health chip speaks of the engine on the PC. */
  native?: boolean;
  history?: PageHistory;
};

/** Scrolls the selected item of a horizontal strip into view when it becomes selected. */
function useSelectedInView(
  strip: React.RefObject<HTMLElement | null>,
  selector: string,
  key: unknown,
) {
  // biome-ignore lint/correctness/useExhaustiveDependencies: follows the selection
  useEffect(() => {
    const element = strip.current?.querySelector<HTMLElement>(selector);
    if (element) scrollIntoStrip(element);
  }, [key]);
}

/** The narrow layout's frame: a top bar, the page, and the bottom tab bar. */
export function PhoneFrame({
  client,
  pages,
  background = [],
  update = null,
  native = false,
  history,
}: Props) {
  const [navigation] = useState(
    () => new PhoneNavigation(preferences.read().openOn, history ?? browserPageHistory()),
  );
  useEffect(() => navigation.startHistory(), [navigation]);
  const state = useSyncExternalStore(navigation.subscribe, navigation.getState);
  const health = useHealthPoll(client);
  useEffect(() => frameHealth.publish(health), [health]);
  useEffect(() => {
    const stops = background.map((task) => task(navigation.navigate));
    return () => {
      for (const stop of stops) stop();
    };
  }, [background, navigation]);

  const { page, modules } = state;
  const content = useRef<HTMLDivElement>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: every page change scrolls back to the top
  useEffect(() => {
    content.current?.scrollTo?.({ top: 0 });
  }, [page]);

  // The top bar's height, for the pages that place things under it.
  const bar = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    const element = bar.current;
    if (!element) return;
    const root = document.documentElement;
    const publish = () => root.style.setProperty("--phone-bar-height", `${element.offsetHeight}px`);
    publish();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(publish);
    observer?.observe(element);
    return () => {
      observer?.disconnect();
      root.style.removeProperty("--phone-bar-height");
    };
  }, []);

  const tab = tabOf(page);
  const tabs = useRef<HTMLElement>(null);
  useSelectedInView(tabs, "[aria-current='page']", tab?.id ?? "more");

  const panes: ModuleId[] = [
    ...modules.kept,
    ...(page !== "more" && !keptAliveModules.has(page) ? [page] : []),
  ];

  return (
    <div className="phone-frame">
      <header ref={bar} className="phone-bar">
        {page !== "more" && tab === null ? (
          <>
            <button type="button" className="phone-bar__back" onClick={navigation.openMore}>
              <Icon name="chevron-left" size={20} />
              Plus
            </button>
            <h1 className="phone-bar__title">{moduleEntry(page).label}</h1>
          </>
        ) : (
          <Wordmark className="phone-bar__mark" />
        )}
        <div className="phone-bar__end">
          {page !== "account" && health.kind === "down" ? (
            <span className="frame-chip frame-chip--down">
              <StatusDot state="down" />
              {native && !platform.remote
                ? "Moteur pas encore en ligne"
                : platform.wording.unreachable}
            </span>
          ) : null}
        </div>
      </header>
      {update ? (
        <p className="phone-update" role="status">
          <span>Tavro {update.version} est disponible</span>
          <a href={update.url} target="_blank" rel="noopener">
            Télécharger
          </a>
        </p>
      ) : null}
      <div ref={content} className="phone-content">
        {tab && tab.pages.length > 1 && page !== "more" ? (
          <div className="phone-segments">
            <SegmentedControl
              label={`Pages de l'onglet ${tab.label}`}
              options={tab.pages.map((id) => ({ value: id, label: moduleEntry(id).label }))}
              value={page}
              onChange={(id) => navigation.navigate(id)}
            />
          </div>
        ) : null}
        {page === "more" ? <PlusPage open={navigation.navigate} /> : null}
        {panes.map((id) => (
          <PhonePane
            key={keptAliveModules.has(id) ? id : `${id}:fresh`}
            id={id}
            active={id === page}
            kept={keptAliveModules.has(id)}
          >
            <SuspendedPage
              id={id}
              Page={pages[id]}
              active={id === page}
              open={modules.requests[id] ?? null}
              navigate={navigation.navigate}
              report={(item, followed) => navigation.report(id, item, followed)}
            />
          </PhonePane>
        ))}
      </div>
      <nav ref={tabs} className="phone-tabs" aria-label="Modules">
        {phoneTabs.map((entry) => (
          <button
            key={entry.id}
            type="button"
            className="phone-tabs__tab"
            aria-current={tab?.id === entry.id ? "page" : undefined}
            onClick={() => navigation.openTab(entry.id)}
          >
            <ModuleIcon id={entry.pages[0] as ModuleId} size={22} />
            <span>{entry.label}</span>
          </button>
        ))}
        <button
          type="button"
          className="phone-tabs__tab"
          aria-current={tab === null ? "page" : undefined}
          onClick={navigation.openMore}
        >
          <Icon name="menu" size={22} />
          <span>Plus</span>
        </button>
      </nav>
    </div>
  );
}

function PhonePane({
  id,
  active,
  kept,
  children,
}: {
  id: ModuleId;
  active: boolean;
  kept: boolean;
  children: ReactNode;
}) {
  const entry = moduleEntry(id);
  // Today draws the daily analysis heading itself; fill modules take the whole page.
  const heading = id !== "today" && entry.layout !== "fill";
  return (
    <section
      className={`phone-pane phone-pane--${entry.layout}${kept ? "" : " phone-pane--rise"}`}
      hidden={!active}
      aria-label={entry.label}
    >
      {heading ? <h1 className="phone-pane__title">{entry.label}</h1> : null}
      {children}
    </section>
  );
}

function SuspendedPage({ Page, ...props }: ModuleProps & { Page: ComponentType<ModuleProps> }) {
  // The course comes without a loading placeholder here.
  const fallback =
    props.id === "learn" ? null : (
      <div className="frame-pane__loading">
        <SkeletonCard />
      </div>
    );
  return (
    <Suspense fallback={fallback}>
      <Page {...props} />
    </Suspense>
  );
}
