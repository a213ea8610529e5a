import { useState } from "react";
import { ApiError } from "../foundation/apiError";
import { errorText } from "../foundation/errorText";
import { apiClient } from "../foundation/service";
import { exportJournal } from "./templates/journalExport";

type State =
  | { kind: "idle" }
  | { kind: "running" }
  | { kind: "done"; name: string }
  | { kind: "failed"; text: string; tooLarge: boolean };

/** "Exporter" in the navigation: the whole journal with its captures, or without them when too large. */
export function ExportLink({ timeZone }: { timeZone: string }) {
  const [state, setState] = useState<State>({ kind: "idle" });
  const run = async (captures: boolean) => {
    setState({ kind: "running" });
    try {
      setState({ kind: "done", name: await exportJournal(apiClient, timeZone, captures) });
    } catch (error) {
      setState({
        kind: "failed",
        text: errorText(error),
        tooLarge: captures && error instanceof ApiError && error.status === 409,
      });
    }
  };
  return (
    <span className="journal-export">
      <button type="button" disabled={state.kind === "running"} onClick={() => void run(true)}>
        Exporter
      </button>
      {state.kind === "running" && <span role="status">Export en cours…</span>}
      {state.kind === "done" && <span role="status">{`Téléchargé : ${state.name}`}</span>}
      {state.kind === "failed" && (
        <span role="alert">
          {state.text}
          {state.tooLarge && (
            <button type="button" onClick={() => void run(false)}>
              Exporter sans les captures
            </button>
          )}
        </span>
      )}
    </span>
  );
}
