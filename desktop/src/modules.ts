import type { ComponentType } from "react";
import { AccountPage } from "./account/page";
import { ConnectorsPage } from "./connectors/page";
import { CopyPage } from "./copy/page";
import type { BackgroundTask } from "./foundation/frame/backgroundTask";
import type { ModuleProps } from "./foundation/frame/moduleProps";
import type { ModuleId } from "./foundation/moduleIds";
import { JournalPage } from "./journal/page";
import { LearnPage } from "./learn/page";
import { MakerPage } from "./maker/page";
import { RoutinesPage } from "./routines/page";
import { SettingsPage } from "./settings/page";
import { StrategiesPage } from "./strategies/page";
import { TodayPage } from "./today/page";
import { TrendingPage } from "./trending/page";

// Only each module's lazy page is imported here, never its index: the first chunk then carries
// none of a module's code.

/** The registry the frame receives: the page of each module; modules replace their placeholder here as they are built. */
export const modulePages: Record<ModuleId, ComponentType<ModuleProps>> = {
  today: TodayPage,
  strategies: StrategiesPage,
  maker: MakerPage,
  learn: LearnPage,
  copy: CopyPage,
  trending: TrendingPage,
  routines: RoutinesPage,
  journal: JournalPage,
  connectors: ConnectorsPage,
  account: AccountPage,
  settings: SettingsPage,
};

/** Work that runs for the whole session, each in its module's own chunk, fetched at start. */
export const backgroundTasks: readonly BackgroundTask[] = [
  (navigate) => {
    let stop: (() => void) | null = null;
    let stopped = false;
    void import("./routines/reportAnnouncer").then((m) => {
      if (!stopped) stop = m.startReportAnnouncer(navigate);
    });
    return () => {
      stopped = true;
      stop?.();
    };
  },
];
