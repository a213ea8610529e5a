import { useState } from "react";
import type { ModuleProps } from "../../foundation/frame/moduleProps";
import { SegmentedControl } from "../../kit/SegmentedControl";
import { TrendingModule } from "../TrendingModule";
import { loadSettings, saveSettings, type TrendingSettings } from "../trendingSettings";
import { EveryoneView } from "./EveryoneView";
import { LongRunView } from "./LongRunView";
import { MODE_HELP } from "./listModes";
import "./longrun.css";

type Mode = TrendingSettings["mode"];

export { MODE_HELP };

/** The module's three lists behind one switch; only the chosen list runs its requests. */
export function TrendingFrame({ navigate }: ModuleProps) {
  const [mode, setMode] = useState<Mode>(() => loadSettings().mode);
  const choose = (next: Mode) => {
    saveSettings({ ...loadSettings(), mode: next });
    setMode(next);
  };
  const modeSwitch = (
    <div className="longrun-modes" title={MODE_HELP[mode]}>
      <SegmentedControl<Mode>
        label="Liste"
        options={[
          { value: "vogue", label: "En vogue" },
          { value: "longrun", label: "Dans la durée" },
          { value: "everyone", label: "Tous" },
        ]}
        value={mode}
        onChange={choose}
      />
    </div>
  );
  if (mode === "vogue") return <TrendingModule navigate={navigate} modeSwitch={modeSwitch} />;
  const wallet = loadSettings().wallet;
  return (
    <div className="trending">
      <header className="trending__head">
        <p className="trending-kicker">Classements publics</p>
        <h1>Traders en vogue</h1>
        {modeSwitch}
        <p>{MODE_HELP[mode]} Triée et filtrée par toi : aucune note, aucune recommandation.</p>
      </header>
      {mode === "longrun" ? (
        <LongRunView wallet={wallet} navigate={navigate} />
      ) : (
        <EveryoneView wallet={wallet} navigate={navigate} />
      )}
    </div>
  );
}
