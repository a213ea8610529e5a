import { Notice } from "../../kit/Notice";

/** A problem of the sign-in screens, announced as an alert. */
export function ProblemNotice({ text }: { text: string | null }) {
  if (!text) return null;
  return <Notice tone="error">{text}</Notice>;
}
