import { useEffect, useState } from "react";
import { type ShownError, serviceStart } from "./courseContext";

/** A failure in place: its text, how to start the service when it is down, and a retry button. */
export function CourseFailure({
  title,
  error,
  onRetry,
}: {
  title: string;
  error: ShownError;
  onRetry: () => void;
}) {
  const [now, setNow] = useState(() => Date.now());
  const waiting = error.retryAt !== null && error.retryAt > now;
  useEffect(() => {
    if (!waiting) return;
    const timer = window.setInterval(() => setNow(Date.now()), 1000);
    return () => window.clearInterval(timer);
  }, [waiting]);
  const seconds = error.retryAt === null ? 0 : Math.ceil((error.retryAt - now) / 1000);
  return (
    <div className="cr-failure" role="alert">
      <p className="cr-failure-title">{title}</p>
      <p>{error.message}</p>
      {error.down && <p>{serviceStart}</p>}
      <button type="button" className="cr-button" disabled={waiting} onClick={onRetry}>
        {waiting ? `Réessayer dans ${seconds} s` : "Réessayer"}
      </button>
    </div>
  );
}

export function ClaudeMark({ by }: { by: string | null }) {
  return by === "Claude" ? <span className="cr-claude">Proposition de Claude</span> : null;
}

export function Notices({ notices }: { notices: { copyright: string; risk: string } }) {
  return (
    <footer className="cr-notices">
      <p>{notices.copyright}</p>
      <p>{notices.risk}</p>
    </footer>
  );
}

export function ProgressBar({ ratio, label }: { ratio: number; label: string }) {
  const percent = Math.round(Math.min(1, Math.max(0, ratio)) * 100);
  return (
    <div
      className="cr-bar"
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
    >
      <span style={{ width: `${percent}%` }} />
    </div>
  );
}
