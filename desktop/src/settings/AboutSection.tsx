import { platform } from "../foundation/platform";
import { buildSettings } from "../foundation/settings";
import { SettingRow, SettingSection, StateChip } from "../kit/SettingRow";

export function AboutSection() {
  return (
    <SettingSection
      id="settings-about"
      title="À propos"
      intro="La version, la phase, ce que Tavro ne fait jamais."
      icon="info"
    >
      <SettingRow
        label={`Version ${buildSettings.version}`}
        help={
          platform.kind === "windows"
            ? "L'application cherche une version plus récente vingt secondes après son lancement, et te propose de l'installer ; chaque version est signée, et vérifiée avant d'être installée."
            : undefined
        }
      />
      <SettingRow
        label="Phase 1 · apprentissage"
        help="Aucune clé d'exchange, aucun ordre réel, aucun fonds : les connecteurs et la copie en direct passent par un simulateur."
      >
        <StateChip state="on" text="Aucun ordre réel" />
      </SettingRow>
      <SettingRow
        label="Avertissement"
        help="Tavro montre, mesure et explique : il ne recommande ni d'acheter, ni de vendre, ni de copier, et un backtest mesure le passé sans rien promettre. Information générale, pas un conseil en investissement."
      />
    </SettingSection>
  );
}
