import { useCallback, useEffect, useRef, useState } from "react";
import type { HealthState } from "../foundation/health";
import { platform } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { SettingRow, SettingSection, StateChip } from "../kit/SettingRow";
import { readCourseHealth, type SideServiceState } from "./courseHealth";
import { RoutinesServiceSlot } from "./slots";

function restartHint(): string {
  if (platform.remote) return "Il tourne sur le serveur de Tavro : réessaie dans un moment.";
  return platform.kind === "windows" ? "Relance Tavro." : "";
}

function withHint(text: string): string {
  const hint = restartHint();
  return hint ? `${text} ${hint}` : text;
}

/** Reads the course service's health when the page opens and on demand. */
function useCourseHealth() {
  const [state, setState] = useState<SideServiceState>({ kind: "checking" });
  const current = useRef<AbortController | null>(null);
  const check = useCallback(async () => {
    current.current?.abort();
    const controller = new AbortController();
    current.current = controller;
    setState({ kind: "checking" });
    const answer = await readCourseHealth(apiClient, controller.signal);
    if (answer !== null && current.current === controller) setState(answer);
  }, []);
  useEffect(() => {
    void check();
    return () => current.current?.abort();
  }, [check]);
  return { state, check };
}

function SideChip({ state }: { state: SideServiceState }) {
  switch (state.kind) {
    case "checking":
      return <StateChip state="idle" text="Vérification…" />;
    case "up":
      return <StateChip state="on" text="Répond" />;
    case "down":
      return <StateChip state="down" text="Ne répond pas" />;
    case "wrong":
      return <StateChip state="warn" text={state.text} />;
  }
}

export function ServicesSection({ health }: { health: HealthState }) {
  const course = useCourseHealth();
  const [routinesCheck, setRoutinesCheck] = useState(0);
  const product = platform.remote ? "Tavro" : "le logiciel";
  return (
    <SettingSection
      id="settings-services"
      title="Moteur et services"
      intro="Ce qui calcule, ce qui exécute tes routines, ce qui sert tes leçons."
      icon="cpu"
    >
      <SettingRow
        label="Moteur"
        help={
          health.kind === "down"
            ? withHint(`Il calcule tout ce que ${product} montre et garde tes données.`)
            : `Il calcule tout ce que ${product} montre, lit les données publiques et garde tes données ${platform.wording.keptOn}.`
        }
      >
        {health.kind === "checking" ? <StateChip state="idle" text="Vérification…" /> : null}
        {health.kind === "down" ? <StateChip state="down" text="Ne répond pas" /> : null}
        {health.kind === "up" ? (
          <>
            <StateChip state="on" text="Répond" />
            <span>
              {health.health.network} ·{" "}
              {health.health.trading ? "ordres possibles" : "aucun ordre en phase 1"}
            </span>
          </>
        ) : null}
      </SettingRow>
      <RoutinesServiceSlot check={routinesCheck} hint={restartHint()} />
      <SettingRow
        label="Cours"
        help={
          course.state.kind === "down"
            ? withHint(
                "Le service ne répond pas : l'onglet Apprentissage ne peut pas ouvrir ses leçons.",
              )
            : "Le service à part qui sert les leçons du « Ravodo du Roruv Oravov », dans Apprentissage."
        }
      >
        <SideChip state={course.state} />
      </SettingRow>
      <p className="settings-footnote">
        Le moteur est vérifié toutes les 10 secondes ; les services, à l'ouverture de cette page ·{" "}
        <button
          type="button"
          className="settings-link"
          onClick={() => {
            void course.check();
            setRoutinesCheck((n) => n + 1);
          }}
        >
          Vérifier à nouveau
        </button>
      </p>
    </SettingSection>
  );
}
