import type { ReactNode } from "react";

/** The module's label as the page heading, with a start slot beside it and an end slot at the right. */
export function PageBar({
  label,
  start,
  end,
}: {
  label: string;
  start?: ReactNode;
  end?: ReactNode;
}) {
  return (
    <header className="frame-page-bar">
      <h1 className="frame-page-bar__title">{label}</h1>
      <div className="frame-page-bar__start">{start}</div>
      <div className="frame-page-bar__end">{end}</div>
    </header>
  );
}
