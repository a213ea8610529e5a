import { errorText } from "../foundation/errorText";
import type { HealthState } from "../foundation/health";
import { keyAdvice } from "../foundation/health";
import { platform } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { hourMinute } from "../kit/formats/dayTime";
import { usePoll } from "../kit/poller";
import { SettingRow, SettingSection, StateChip } from "../kit/SettingRow";
import { SpendFigures } from "./SpendFigures";
import { readSpend } from "./spendCalls";
import type { Spend } from "./spendRecords";

// The engine's own simulation needs no key at all.
const SIMULATION = "tavro-simulation";

function KeyRow({ health }: { health: HealthState }) {
  const remote = platform.remote;
  if (health.kind !== "up") {
    return (
      <SettingRow
        label="Clé Claude"
        help={
          remote
            ? "Le serveur de Tavro la cherche ; il ne répond pas pour l'instant."
            : "Le moteur la cherche ; il ne répond pas pour l'instant."
        }
      >
        {health.kind === "down" ? (
          <StateChip state="down" text={platform.wording.unreachable} />
        ) : (
          <StateChip state="idle" text="Vérification…" />
        )}
      </SettingRow>
    );
  }
  const ai = health.health.ai;
  const chip: { state: "on" | "warn" | "idle"; text: string } =
    remote && ai.key !== "configured"
      ? { state: "warn", text: "Indisponible" }
      : {
          configured: { state: "on", text: "Trouvée" } as const,
          missing: { state: "warn", text: "Aucune clé" } as const,
          empty: { state: "warn", text: "Clé vide" } as const,
          unreadable: { state: "warn", text: "Fichier illisible" } as const,
        }[ai.key];
  let help: string;
  if (ai.key !== "configured") help = keyAdvice(ai, remote);
  else if (ai.provider === SIMULATION)
    help =
      "L'IA du moteur est une simulation : elle n'a besoin d'aucune clé, et ses appels coûtent 0\u00a0$.";
  else if (remote)
    help =
      "La clé de Tavro, sur son serveur, lue par le moteur seul : ni ton appareil ni le site n'en voient jamais la valeur.";
  else
    help = `Lue par le moteur seul, dans ${
      ai.keySource === "environment" ? "la variable d'environnement ANTHROPIC_API_KEY" : ai.keyFile
    } : le logiciel n'en voit jamais la valeur.`;
  return (
    <SettingRow label="Clé Claude" help={help}>
      <StateChip state={chip.state} text={chip.text} />
    </SettingRow>
  );
}

function SpendBody({
  health,
  spend,
  error,
  reading,
  reread,
}: {
  health: HealthState;
  spend: Spend | undefined;
  error: unknown;
  reading: boolean;
  reread: () => void;
}) {
  if (spend === undefined) {
    if (health.kind === "down")
      return (
        <p>
          {platform.remote
            ? "Le serveur de Tavro ne répond pas : ta dépense se lit dans ses journaux."
            : "Le moteur ne répond pas : la dépense se lit dans ses journaux."}
        </p>
      );
    if (error !== null && !reading)
      return (
        <p className="settings-spend__error">
          {errorText(error)}{" "}
          <button type="button" className="settings-link" onClick={reread}>
            Relire
          </button>
        </p>
      );
    return <p role="status">Lecture des journaux…</p>;
  }
  return (
    <SpendFigures
      spend={spend}
      source={platform.wording.spendSource}
      asOf={hourMinute(spend.asOfMs)}
      reread={reread}
    />
  );
}

export function AiSection({ health }: { health: HealthState }) {
  const poll = usePoll<Spend>("ai-usage", {
    read: (signal) => readSpend(apiClient, signal),
    next: () => null,
    retry: false,
    enabled: health.kind === "up",
  });
  const models = health.kind === "up" ? health.health.ai : null;
  return (
    <SettingSection
      id="settings-ai"
      title="Intelligence artificielle"
      intro="La clé, les modèles et ce que l'IA a coûté, calculé par le code."
      icon="sparkles"
    >
      <KeyRow health={health} />
      <SettingRow
        label="Modèles"
        help="L'assistant mène les agents de Rododizud Azaze et du Journal, et lit les documents importés au Journal ; le second, plus léger, écrit les résumés, les avis et les fiches. Choisir un autre modèle ou une autre IA n'est pas encore possible."
      >
        {models ? (
          <span className="settings-models">
            <span>Assistant · {models.model}</span>
            <span>Résumés et avis · {models.decisionModel}</span>
          </span>
        ) : (
          "—"
        )}
      </SettingRow>
      <SettingRow label="Dépense" help={platform.wording.spendHelp} wide>
        <div className="settings-spend" aria-busy={poll.reading}>
          <SpendBody
            health={health}
            spend={poll.value}
            error={poll.error}
            reading={poll.reading}
            reread={() => void poll.refresh()}
          />
        </div>
      </SettingRow>
    </SettingSection>
  );
}
