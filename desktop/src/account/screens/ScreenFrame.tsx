import type { ReactNode } from "react";
import { wording } from "../../foundation/platform";
import { AmbientHalos } from "../../kit/AmbientHalos";
import { Wordmark } from "../../kit/Wordmark";
import { AccountSky } from "./AccountSky";
import "./screens.css";

type Props = { title?: string; movingMark?: boolean; children: ReactNode };

/** The full-window screen shared by every sign-in screen: sky, wordmark, title, content, foot line. */
export function ScreenFrame({ title, movingMark, children }: Props) {
  return (
    <div className="account-screen">
      <AmbientHalos />
      <main className="account-card">
        <AccountSky />
        <div className="account-card__body">
          <Wordmark moving={movingMark} className="account-card__mark" />
          {title ? <h1 className="account-card__title">{title}</h1> : null}
          {children}
        </div>
      </main>
      <p className="account-screen__foot">
        Phase 1 · apprentissage. Ton compte est gardé en Europe ; {wording.strategies}.
      </p>
    </div>
  );
}
