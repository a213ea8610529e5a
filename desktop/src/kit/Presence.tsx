import { type ReactNode, useEffect, useState } from "react";
import { useLeaving } from "./leaving";
import "./presence.css";

type Props = { show: boolean; children: ReactNode; className?: string };

/** Keeps its content while it plays its leaving animation, then removes it (at most 400 ms later). */
export function Presence({ show, children, className }: Props) {
  const [mounted, setMounted] = useState(show);
  const [leaving, setLeaving] = useState(false);
  const leave = useLeaving(() => {
    setLeaving(false);
    setMounted(false);
  });

  useEffect(() => {
    if (show) {
      leave.cancel();
      setLeaving(false);
      setMounted(true);
    } else if (mounted) {
      setLeaving(true);
      leave.start();
    }
  }, [show, mounted, leave]);

  if (!mounted) return null;
  return (
    <div
      className={`kit-presence${leaving ? " is-leaving" : ""}${className ? ` ${className}` : ""}`}
      onAnimationEnd={leaving ? leave.onAnimationEnd : undefined}
    >
      {children}
    </div>
  );
}
