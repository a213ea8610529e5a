import { lazy, Suspense } from "react";
import { Gate } from "./account";
import { Frame } from "./foundation/frame/Frame";
import { platform } from "./foundation/platform";
import { apiClient } from "./foundation/service";
import { backgroundTasks, modulePages } from "./modules";

// The phone frame comes in its own chunk: the desktop never loads it.
const PhoneApp = lazy(() => import("./mobile/PhoneApp"));

/** The sign-in gate around the desktop frame; in the narrow layout, the phone frame instead. */
export function App() {
  if (platform.narrowLayout) {
    return (
      <Suspense fallback={null}>
        <PhoneApp client={apiClient} pages={modulePages} background={backgroundTasks} />
      </Suspense>
    );
  }
  return (
    <Gate
      client={apiClient}
      claimComputer={platform.previewWithoutService}
      inShell={platform.kind === "windows"}
    >
      <Frame client={apiClient} pages={modulePages} background={backgroundTasks} />
    </Gate>
  );
}
