import { SunMark } from "./SunMark";
import { Wordmark } from "./Wordmark";
import "./loader.css";

type Props = { label: string; size?: "line" | "page"; quiet?: boolean };

/** The moving sun (the moving wordmark at page size) with its label as a status. */
export function Loader({ label, size = "line", quiet = false }: Props) {
  return (
    <div className={`kit-loader kit-loader--${size}`} role="status">
      {size === "page" ? <Wordmark moving /> : <SunMark state="moving" size="1.4em" />}
      <span className={quiet ? "visually-hidden" : "kit-loader__label"}>{label}</span>
    </div>
  );
}
