import type { ReactNode } from "react";
import { isLoopbackOrigin } from "../../foundation/loopbackOrigin";
import { wording } from "../../foundation/platform";
import { usePreferences } from "../../foundation/preferences";
import { AmbientHalos } from "../../kit/AmbientHalos";
import { isPhoneShell } from "../../kit/phoneShell";
import { Wordmark } from "../../kit/Wordmark";
import { projectSettings } from "../project/projectSettings";
import { AccountSky } from "./AccountSky";
import "./screens.css";

// The local stand-in of the auth service keeps the account where the engine runs.
const accountPlace = isLoopbackOrigin(projectSettings.projectUrl) ? wording.keptOn : "en Europe";

type Props = { title?: string; movingMark?: boolean; children: ReactNode };

/** The full-window screen shared by every sign-in screen: sky, wordmark, title, content, foot line. */
export function ScreenFrame({ title, movingMark, children }: Props) {
  // Inside the phone frame the halos drift only when the preference lets them.
  const { ambientMotion } = usePreferences();
  return (
    <div className="account-screen">
      <AmbientHalos motion={!isPhoneShell() || ambientMotion} />
      <main className="account-card">
        <AccountSky />
        <div className="account-card__body">
          <Wordmark moving={movingMark} className="account-card__mark" />
          {title ? <h1 className="account-card__title">{title}</h1> : null}
          {children}
        </div>
      </main>
      {/* The phone's entry screen has no foot line. */}
      {isPhoneShell() ? null : (
        <p className="account-screen__foot">
          Phase 1 · apprentissage. Ton compte est gardé {accountPlace} ; {wording.strategies}.
        </p>
      )}
    </div>
  );
}
