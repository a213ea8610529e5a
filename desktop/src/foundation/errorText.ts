import { ApiError } from "./apiError";
import { isPlainObject } from "./readers";

/** The distinct non-empty `issues[].message` texts of an error body, in order. */
export function issueMessages(body: unknown): string[] {
  if (!isPlainObject(body) || !Array.isArray(body.issues)) return [];
  const messages: string[] = [];
  for (const issue of body.issues) {
    if (!isPlainObject(issue)) continue;
    const message = issue.message;
    if (typeof message === "string" && message !== "" && !messages.includes(message)) {
      messages.push(message);
    }
  }
  return messages;
}

/** The text shown for a failed call: the service's message with its field details. */
export function errorText(error: unknown): string {
  if (!(error instanceof ApiError)) return "Erreur inattendue.";
  const issues = issueMessages(error.body);
  if (issues.length === 0) return error.message;
  return `${error.message.replace(/[\s.:]+$/u, "")} : ${issues.join(" ")}`;
}

/** The shorter form several views use: the wording's `silent` text when the service said nothing. */
export function silentAwareText(error: unknown, silent: string): string {
  if (!(error instanceof ApiError)) return "Erreur inattendue.";
  return error.status === null ? silent : error.message;
}
