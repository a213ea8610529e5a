import { Gate } from "./account";
import { Frame } from "./foundation/frame/Frame";
import { platform } from "./foundation/platform";
import { apiClient } from "./foundation/service";
import { backgroundTasks, modulePages } from "./modules";

/** The sign-in gate around the desktop frame. */
export function App() {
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
