// The phone frame marks the document so every kit piece takes its phone form (dialogs become sheets).
const MARK = "tavroShell";

/** Marks the document as the mobile shell; the returned function removes the mark. */
export function markPhoneShell(): () => void {
  const root = document.documentElement;
  root.dataset[MARK] = "mobile";
  return () => {
    if (root.dataset[MARK] === "mobile") delete root.dataset[MARK];
  };
}

export function isPhoneShell(): boolean {
  return typeof document !== "undefined" && document.documentElement.dataset[MARK] === "mobile";
}
