import { useEffect, useState } from "react";
import { isAbortError } from "../foundation/abort";
import { errorText } from "../foundation/errorText";
import { apiClient } from "../foundation/service";
import { SettingRow, StateChip } from "../kit/SettingRow";
import { type RoutinesHealth, RoutinesUnreachable, readRoutinesHealth } from "../routines";

type State =
  | { readonly kind: "checking" }
  | { readonly kind: "up"; readonly health: RoutinesHealth }
  | { readonly kind: "down" }
  | { readonly kind: "wrong"; readonly text: string };

const count = new Intl.NumberFormat("fr-FR");

/** The routines service's row: read when the page opens and again on each `check` change. */
export function RoutinesServiceRow({ check, hint }: { check: number; hint: string }) {
  const [state, setState] = useState<State>({ kind: "checking" });
  useEffect(() => {
    void check;
    const controller = new AbortController();
    setState({ kind: "checking" });
    readRoutinesHealth(apiClient, controller.signal).then(
      (health) => setState({ kind: "up", health }),
      (error: unknown) => {
        if (isAbortError(error)) return;
        setState(
          error instanceof RoutinesUnreachable
            ? { kind: "down" }
            : { kind: "wrong", text: errorText(error) },
        );
      },
    );
    return () => controller.abort();
  }, [check]);
  const limits = state.kind === "up" ? state.health.limits : null;
  return (
    <SettingRow
      label="Routines"
      help={
        state.kind === "down"
          ? `Le service ne répond pas : les routines ne tournent pas, et leurs notifications non plus.${hint ? ` ${hint}` : ""}`
          : "Le service à part qui exécute tes routines à leur heure, même cet onglet fermé ; leurs rapports et leurs notifications en dépendent."
      }
    >
      {state.kind === "checking" ? <StateChip state="idle" text="Vérification…" /> : null}
      {state.kind === "down" ? <StateChip state="down" text="Ne répond pas" /> : null}
      {state.kind === "wrong" ? <StateChip state="warn" text={state.text} /> : null}
      {state.kind === "up" ? (
        <>
          {state.health.scheduler.running ? (
            <StateChip state="on" text="Répond" />
          ) : (
            <StateChip state="warn" text="Planificateur arrêté" />
          )}
          {limits ? (
            <span>
              {count.format(limits.runsToday)} {limits.runsToday > 1 ? "exécutions" : "exécution"}{" "}
              aujourd'hui sur {count.format(limits.maxRunsPerDay)}
            </span>
          ) : null}
        </>
      ) : null}
    </SettingRow>
  );
}
