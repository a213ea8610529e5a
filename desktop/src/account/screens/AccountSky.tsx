import { AmbientSky } from "../../kit/AmbientSky";

/** The card's sky: the sun on its orbit, centred, its horizon at 0.82 of the height. */
export function AccountSky() {
  return (
    <div className="account-sky" aria-hidden="true">
      <AmbientSky position="center" horizon={0.82} />
    </div>
  );
}
