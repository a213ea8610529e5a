import { useState } from "react";
import { apiClient } from "../../foundation/service";
import { Dialog } from "../../kit/Dialog";
import { dayMonthYear, hourMinute } from "../../kit/formats/dayTime";
import { usePoll } from "../../kit/poller";
import { LiveCopyView } from "./LiveCopyView";
import {
  exportCopy,
  pauseCopy,
  preflightCopy,
  readLiveOverview,
  startCopy,
  stopCopy,
} from "./liveCalls";
import { DEFAULT_FORM, type LiveFormValues, signedPercent, validateForm } from "./liveForm";
import { type LiveCopy, type Preflight, STOP_LABELS } from "./liveRecords";
import "./live.css";

type Props = { address: string; name: string; onLaunched: (address: string) => void };

const at = (ms: number) => `${dayMonthYear(ms)} à ${hourMinute(ms)}`;
const message = (e: unknown) =>
  e instanceof Error ? e.message : "Le service de copie ne répond pas.";

export function LiveTab({ address, name, onLaunched }: Props) {
  const [form, setForm] = useState<LiveFormValues>(DEFAULT_FORM);
  const [preflight, setPreflight] = useState<Preflight | null>(null);
  const [action, setAction] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [opened, setOpened] = useState<LiveCopy | null>(null);
  const [asking, setAsking] = useState(false);
  const overview = usePoll(`copy-live-${address}`, {
    read: (signal) => readLiveOverview(apiClient, signal),
    next: (o) => (o.active?.status === "running" ? 2000 : 15000),
  });
  const o = overview.value;
  const active = o?.active ?? null;
  const { errors, settings } = validateForm(form);
  const set = <K extends keyof LiveFormValues>(key: K, value: LiveFormValues[K]) => {
    setForm((f) => ({ ...f, [key]: value }));
  };
  const run = async (label: string, work: () => Promise<void>) => {
    setAction(label);
    setFailure(null);
    try {
      await work();
    } catch (e) {
      setFailure(message(e));
    } finally {
      setAction(null);
      void overview.refresh();
    }
  };
  const reserved = o?.simulator.reservedBy && !active ? o.simulator.reservedBy : null;
  const blocked = preflight?.findings.some((f) => f.level === "block") ?? false;
  const canStart = settings !== null && action === null && !reserved && !blocked;

  if (overview.value === undefined && !overview.error)
    return <p className="copy-help">Lecture de l'état de la copie…</p>;
  const shown = active ?? opened;
  return (
    <div className="copy-live">
      {overview.error ? (
        <p className="copy-error" role="alert">
          La copie en direct ne répond pas : {message(overview.error)}
        </p>
      ) : null}
      {o?.simulator.killSwitch ? (
        <p className="copy-error" role="alert">
          Arrêt d'urgence actif sur ce compte : aucune copie ne peut passer d'ordre.
        </p>
      ) : null}
      {o ? (
        <p className="copy-help">
          La copie tourne sur ce moteur local, tant que l'aperçu tourne · compte fictif du
          simulateur ZivaV : {o.simulator.connected ? "branché" : "il se branche au lancement"}
        </p>
      ) : null}
      {failure ? (
        <p className="copy-error" role="alert">
          {failure}
        </p>
      ) : null}
      {active && active.address !== address ? (
        <p className="copy-notice" role="status">
          Une copie est déjà en cours, de {active.address} : une seule à la fois sur le compte du
          simulateur.
        </p>
      ) : null}
      {!active ? (
        <LiveForm
          form={form}
          errors={errors}
          set={set}
          busy={action}
          canCheck={settings !== null && action === null}
          canStart={canStart}
          reason={
            reserved
              ? `${reserved} utilise le compte du simulateur : ses ordres et ses positions sont les siens.`
              : null
          }
          onCheck={() =>
            void run("Lecture de son compte…", async () => {
              if (settings) setPreflight(await preflightCopy(apiClient, address, settings));
            })
          }
          onStart={() =>
            void run("Lancement…", async () => {
              if (!settings) return;
              await startCopy(apiClient, address, settings);
              setPreflight(null);
              setOpened(null);
              onLaunched(address);
            })
          }
        />
      ) : null}
      {preflight && !active ? <PreflightView preflight={preflight} name={name} /> : null}
      {shown ? (
        <LiveCopyView
          copy={shown}
          busy={action}
          onPause={(pause) =>
            void run(pause ? "Mise en pause…" : "Reprise…", async () => {
              await pauseCopy(apiClient, shown.id, pause);
            })
          }
          onStop={() => setAsking(true)}
          onExport={(kind) =>
            void run("Export…", async () => {
              await exportCopy(apiClient, shown.id, kind);
            })
          }
        />
      ) : null}
      {asking && active ? (
        <Dialog
          title="Arrêter la copie"
          onClose={() => setAsking(false)}
          footer={
            <>
              <button type="button" className="kit-button" onClick={() => setAsking(false)}>
                Annuler
              </button>
              <button
                type="button"
                className="kit-button kit-button--danger"
                disabled={action !== null}
                onClick={() =>
                  void run("Arrêt…", async () => {
                    setOpened(await stopCopy(apiClient, active.id));
                    setAsking(false);
                  })
                }
              >
                {action === "Arrêt…" ? "Arrêt…" : "Arrêter et tout fermer"}
              </button>
            </>
          }
        >
          <p>
            La copie s'arrête et ferme toutes ses positions au prix du marché. Pour la suspendre en
            gardant ses positions, mets-la plutôt en pause.
          </p>
        </Dialog>
      ) : null}
      {o?.copies.some((c) => c.status === "stopped") ? (
        <section className="copy-live__past" aria-label="Copies passées">
          <h3>Copies passées</h3>
          <ul>
            {o.copies
              .filter((c) => c.status === "stopped")
              .map((c) => (
                <li key={c.id}>
                  {at(c.startedMs)} · {c.address} · copie {signedPercent(c.returnPct)} ·{" "}
                  {c.stop ? STOP_LABELS[c.stop.kind] : "arrêtée"}
                  {c.traderFills > 0 ? ` · ${c.traderFills} exécutions suivies` : ""}
                </li>
              ))}
          </ul>
        </section>
      ) : null}
    </div>
  );
}

type FormProps = {
  form: LiveFormValues;
  errors: Partial<Record<string, string>>;
  set: <K extends keyof LiveFormValues>(key: K, value: LiveFormValues[K]) => void;
  busy: string | null;
  canCheck: boolean;
  canStart: boolean;
  reason: string | null;
  onCheck: () => void;
  onStart: () => void;
};

function NumberField(props: {
  label: string;
  value: string;
  error?: string | undefined;
  onChange: (v: string) => void;
}) {
  return (
    <label className="copy-live__field">
      <span>{props.label}</span>
      <input
        inputMode="decimal"
        value={props.value}
        aria-invalid={props.error ? true : undefined}
        onChange={(e) => props.onChange(e.target.value)}
      />
      {props.error ? <span className="copy-error">{props.error}</span> : null}
    </label>
  );
}

function Switch(props: { label: string; on: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="copy-live__switch">
      <input
        type="checkbox"
        checked={props.on}
        onChange={(e) => props.onChange(e.target.checked)}
      />{" "}
      {props.label}
    </label>
  );
}

function LiveForm({
  form,
  errors,
  set,
  busy,
  canCheck,
  canStart,
  reason,
  onCheck,
  onStart,
}: FormProps) {
  return (
    <form
      className="copy-live__form"
      aria-label="Réglages de la copie en direct"
      onSubmit={(e) => e.preventDefault()}
    >
      <h3>Réglages de la copie en direct</h3>
      <NumberField
        label="Capital de la copie ($)"
        value={form.capital}
        error={errors.capital}
        onChange={(v) => set("capital", v)}
      />
      <fieldset>
        <legend>Taille de chaque ordre</legend>
        <Switch
          label="Proportionnelle à son compte"
          on={form.sizing === "proportional"}
          onChange={(on) => set("sizing", on ? "proportional" : "fixed")}
        />
        {form.sizing === "proportional" ? (
          <label className="copy-live__field">
            <span>Exposition</span>
            <select
              value={form.exposureMultiplier}
              onChange={(e) =>
                set("exposureMultiplier", e.target.value as LiveFormValues["exposureMultiplier"])
              }
            >
              <option value="0.25">×0,25</option>
              <option value="0.5">×0,5</option>
              <option value="1">×1</option>
              <option value="2">×2</option>
            </select>
          </label>
        ) : (
          <NumberField
            label="Montant par ouverture ($)"
            value={form.fixedNotional}
            error={errors.fixedNotional}
            onChange={(v) => set("fixedNotional", v)}
          />
        )}
      </fieldset>
      <Switch
        label="Reprendre ses positions déjà ouvertes"
        on={form.takeOpenPositions}
        onChange={(on) => set("takeOpenPositions", on)}
      />
      <fieldset>
        <legend>Limites</legend>
        <Switch
          label="Levier maximal"
          on={form.leverageOn}
          onChange={(on) => set("leverageOn", on)}
        />
        {form.leverageOn ? (
          <NumberField
            label="Levier maximal"
            value={form.maxLeverage}
            error={errors.maxLeverage}
            onChange={(v) => set("maxLeverage", v)}
          />
        ) : null}
        <label className="copy-live__field">
          <span>Stop de protection</span>
          <select
            value={form.stop}
            onChange={(e) => set("stop", e.target.value as LiveFormValues["stop"])}
          >
            <option value="none">aucun</option>
            <option value="liquidation">avant la liquidation</option>
            <option value="percent">en %</option>
          </select>
        </label>
        {form.stop === "percent" ? (
          <NumberField
            label="Stop (%)"
            value={form.stopLossPct}
            error={errors.stopLossPct}
            onChange={(v) => set("stopLossPct", v)}
          />
        ) : null}
        <Switch
          label="Arrêt automatique"
          on={form.autoStopOn}
          onChange={(on) => set("autoStopOn", on)}
        />
        {form.autoStopOn ? (
          <NumberField
            label="Perte (%)"
            value={form.autoStopPct}
            error={errors.autoStopPct}
            onChange={(v) => set("autoStopPct", v)}
          />
        ) : null}
        <Switch
          label="Nombre de positions"
          on={form.positionsOn}
          onChange={(on) => set("positionsOn", on)}
        />
        {form.positionsOn ? (
          <NumberField
            label="Positions au plus"
            value={form.maxOpenPositions}
            error={errors.maxOpenPositions}
            onChange={(v) => set("maxOpenPositions", v)}
          />
        ) : null}
        <Switch
          label="Montant par ordre"
          on={form.orderCapOn}
          onChange={(on) => set("orderCapOn", on)}
        />
        {form.orderCapOn ? (
          <NumberField
            label="Montant par ordre ($)"
            value={form.maxOrderNotional}
            error={errors.maxOrderNotional}
            onChange={(v) => set("maxOrderNotional", v)}
          />
        ) : null}
        <Switch
          label="Protection de prix et de délai"
          on={form.protectionOn}
          onChange={(on) => set("protectionOn", on)}
        />
        {form.protectionOn ? (
          <>
            <NumberField
              label="Écart de prix (pb)"
              value={form.maxPriceGapBps}
              error={errors.maxPriceGapBps}
              onChange={(v) => set("maxPriceGapBps", v)}
            />
            <NumberField
              label="Délai (s)"
              value={form.maxDelaySeconds}
              error={errors.maxDelaySeconds}
              onChange={(v) => set("maxDelaySeconds", v)}
            />
          </>
        ) : null}
        <label className="copy-live__field">
          <span>Marchés exclus (séparés par des virgules)</span>
          <input
            value={form.excludedMarkets.join(", ")}
            onChange={(e) =>
              set(
                "excludedMarkets",
                e.target.value
                  .split(",")
                  .map((m) => m.trim())
                  .filter((m) => m !== ""),
              )
            }
          />
        </label>
        <NumberField
          label="Pause avant le retour (min)"
          value={form.returnAfterMinutes}
          error={errors.returnAfterMinutes}
          onChange={(v) => set("returnAfterMinutes", v)}
        />
      </fieldset>
      {reason ? <p className="copy-help">{reason}</p> : null}
      <div className="copy-live__actions">
        <button type="button" className="kit-button" disabled={!canCheck} onClick={onCheck}>
          {busy === "Lecture de son compte…" ? busy : "Vérifier avant de lancer"}
        </button>
        <button
          type="button"
          className="kit-button kit-button--primary"
          disabled={!canStart}
          onClick={onStart}
        >
          {busy === "Lancement…" ? busy : "Lancer la copie"}
        </button>
      </div>
    </form>
  );
}

function PreflightView({ preflight, name }: { preflight: Preflight; name: string }) {
  const money = (n: number) =>
    new Intl.NumberFormat("fr-FR", { style: "currency", currency: "USD" }).format(n);
  const blocking = preflight.findings.some((f) => f.level === "block");
  return (
    <section className="copy-live__preflight" aria-label="Avant de lancer">
      <h3 title="Lu sur son compte public à l'instant ; rien n'a démarré.">Avant de lancer</h3>
      <p>
        {name} · compte de perpétuels{" "}
        {preflight.sizingValue === null ? "—" : money(preflight.sizingValue)}
        {preflight.ratio !== null
          ? ` · ratio de la copie ${preflight.ratio.toPrecision(3).replace(".", ",")}`
          : ""}
      </p>
      {preflight.findings.length === 0 ? (
        <p className="copy-help">Rien ne gêne la copie, d'après son compte et tes garde-fous.</p>
      ) : (
        <ul>
          {preflight.findings.map((f) => (
            <li
              key={f.message}
              className={`copy-live__finding copy-live__finding--${f.level}`}
              role={f.level === "block" ? "alert" : undefined}
            >
              {f.message}
            </li>
          ))}
        </ul>
      )}
      {blocking ? (
        <p className="copy-error">
          Un point bloque la copie : elle ne démarrera pas tant qu'il n'est pas réglé.
        </p>
      ) : null}
      <h4>Ce qu'elle risque</h4>
      <p>
        Marge immobilisée :{" "}
        {preflight.margin === null || preflight.margin === 0
          ? "Rien : aucune position à reprendre."
          : `${money(preflight.margin)} · ${new Intl.NumberFormat("fr-FR", { style: "percent", maximumFractionDigits: 1 }).format(preflight.marginShare ?? 0)} du capital`}
      </p>
    </section>
  );
}
