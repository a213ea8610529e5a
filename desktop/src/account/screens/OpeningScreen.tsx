import { ScreenFrame } from "./ScreenFrame";

export function OpeningScreen() {
  return (
    <ScreenFrame movingMark>
      <p className="account-card__status" role="status">
        Ouverture de ta session…
      </p>
    </ScreenFrame>
  );
}
