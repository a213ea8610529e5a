import { AmbientSky } from "../../kit/AmbientSky";
import { isPhoneShell } from "../../kit/phoneShell";

/** The card's sky: the sun on its orbit, centred, its horizon at 0.82 of the height; setting on the phone. */
export function AccountSky() {
  return (
    <div className="account-sky" aria-hidden="true">
      <AmbientSky position="center" horizon={0.82} {...(isPhoneShell() ? { sunset: 0.75 } : {})} />
    </div>
  );
}
