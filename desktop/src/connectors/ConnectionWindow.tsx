import { useEffect, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import { Dialog } from "../kit/Dialog";
import { Notice } from "../kit/Notice";
import { SegmentedControl } from "../kit/SegmentedControl";
import { parisLongAt, showDecimal, tone } from "./amounts";
import {
  type Connection,
  connectionOf,
  type Method,
  methodsOf,
  ofName,
  type Platform,
} from "./catalogue";
import type { DemoCalls, DemoState, KeysCapability } from "./demoCalls";
import type { SimulatorAccount } from "./executionReaders";

type Props = { platform: Platform; demo: DemoCalls; onClose: () => void };

const STATE_LABEL = { available: "Démo", coming: "À venir" } as const;
const DISABLED_LABEL = { available: "Indisponible", coming: "À venir" } as const;

/** The window of one platform: its demo flow when available, else what each method would need. */
export function ConnectionWindow({ platform, demo, onClose }: Props) {
  const connection = connectionOf(platform.id);
  return (
    <Dialog
      title={`Connecter ${platform.name}`}
      eyebrow="Connecteurs"
      size="wide"
      onClose={onClose}
    >
      <div className="cx-window">
        <aside className="cx-window__side">
          <p className="cx-window__marks" aria-hidden="true">
            Tavro ⟷ {platform.name}
          </p>
          <p>
            <strong>{platform.name}</strong> · {STATE_LABEL[connection.state]}
          </p>
          <p>{connection.note}</p>
        </aside>
        <div className="cx-window__main">
          {connection.state === "available" ? (
            <DemoFlow platform={platform} connection={connection} demo={demo} />
          ) : (
            <MethodsPanel platform={platform} connection={connection} />
          )}
        </div>
      </div>
    </Dialog>
  );
}

type Live = {
  accepts: boolean;
  why: string | null;
  ip: string | null;
  busy: boolean;
  submit: (values: Record<string, string>) => void;
};

const METHOD_LABEL = (c: Connection): Record<Method, string> => ({
  oneClick: "En un clic",
  apiKey: "Clé API",
  other: c.other?.label ?? "Autre",
});

export function MethodsPanel({
  platform,
  connection,
  live,
}: {
  platform: Platform;
  connection: Connection;
  live?: Live;
}) {
  const { methods, first } = methodsOf(connection);
  const [method, setMethod] = useState<Method | null>(first);
  const labels = METHOD_LABEL(connection);
  return (
    <div className="cx-methods">
      {methods.length > 1 && method && (
        <SegmentedControl
          label="Méthode de connexion"
          options={methods.map((m) => ({ value: m, label: labels[m] }))}
          value={method}
          onChange={setMethod}
        />
      )}
      {method === "oneClick" && connection.oneClick && (
        <section>
          <h3>Connexion en un clic</h3>
          <p>
            Sans clé à copier : {platform.name} donne à Tavro l'accès que tu approuves, jamais le
            retrait.
          </p>
          <ol>
            <li>Tu es mené chez {platform.name}.</li>
            <li>Tu t'y connectes, et tu approuves l'accès de Tavro : lecture et trading.</li>
            <li>Tu reviens ici, connecté.</li>
          </ol>
          <DemoSwitch />
          <p>
            Ton argent reste chez {platform.name}. Tavro ne demande jamais le droit de retrait,
            garde son accès chiffré sur son serveur et l'efface dès que tu te déconnectes.
          </p>
          {connection.state === "available" && (
            <Notice tone="info">
              En attente : Tavro doit être accepté dans {connection.oneClick.programme}.
            </Notice>
          )}
          <button type="button" disabled>
            {connection.state === "available"
              ? `Continuer vers ${platform.name}`
              : DISABLED_LABEL[connection.state]}
          </button>
        </section>
      )}
      {method === "apiKey" && connection.apiKey && (
        <KeyForm platform={platform} connection={connection} live={live} />
      )}
      {method === "other" && connection.other && (
        <section>
          <h3>{connection.other.label}</h3>
          <p>{connection.other.text}</p>
          <button type="button" disabled>
            {DISABLED_LABEL[connection.state]}
          </button>
        </section>
      )}
    </div>
  );
}

function DemoSwitch() {
  return (
    <label className="cx-switch">
      <input type="checkbox" checked disabled readOnly /> Trading démo
      <span className="cx-hint">
        Tavro ne branche que des comptes démo : l'argent réel reste verrouillé.
      </span>
    </label>
  );
}

function KeyForm({
  platform,
  connection,
  live,
}: {
  platform: Platform;
  connection: Connection;
  live?: Live;
}) {
  const key = connection.apiKey;
  const [values, setValues] = useState<Record<string, string>>({});
  const [shown, setShown] = useState<Record<string, boolean>>({});
  const [copied, setCopied] = useState(false);
  if (!key) return null;
  const enabled = live?.accepts === true && !live.busy;
  const complete = key.fields.every((f) => (values[f.name] ?? "") !== "");
  return (
    <form
      className="cx-key"
      onSubmit={(event) => {
        event.preventDefault();
        if (!live || !enabled || !complete) return;
        const all = Object.fromEntries(key.fields.map((f) => [f.name, values[f.name] ?? ""]));
        setValues({});
        live.submit(all);
      }}
    >
      {key.steps.length > 0 && (
        <section>
          <h3>Instructions de configuration</h3>
          <details>
            <summary>Où trouver ma clé API ?</summary>
            <ol>
              {key.steps.map((s) => (
                <li key={s}>{s}</li>
              ))}
            </ol>
          </details>
        </section>
      )}
      <h3>Identifiants API</h3>
      {live && (
        <p>
          Limite la clé à l'adresse de Tavro :{" "}
          {live.ip ? (
            <>
              <code>{live.ip}</code>{" "}
              <button
                type="button"
                onClick={() => {
                  void navigator.clipboard?.writeText(live.ip ?? "");
                  setCopied(true);
                  setTimeout(() => setCopied(false), 1500);
                }}
              >
                {copied ? "Copiée" : "Copier"}
              </button>
            </>
          ) : (
            "l'adresse du serveur de Tavro"
          )}
        </p>
      )}
      {live && !live.accepts && live.why && <Notice tone="warn">{live.why}</Notice>}
      {key.fields.map((f) => (
        <label key={f.name} className="cx-field">
          {f.label}
          <span className="cx-field__row">
            <input
              type={shown[f.name] ? "text" : "password"}
              autoComplete="off"
              spellCheck={false}
              disabled={!enabled}
              value={values[f.name] ?? ""}
              onChange={(e) => setValues({ ...values, [f.name]: e.target.value })}
            />
            <button
              type="button"
              aria-label={`${shown[f.name] ? "Masquer" : "Afficher"} : ${f.label}`}
              onClick={() => setShown({ ...shown, [f.name]: !shown[f.name] })}
            >
              {shown[f.name] ? "Masquer" : "Afficher"}
            </button>
          </span>
        </label>
      ))}
      <DemoSwitch />
      <p>
        Ton argent reste chez {platform.name}.{" "}
        {connection.rightsUnread
          ? "Sa démo ne dit pas les droits d'une clé : ne donne jamais le retrait à la tienne. Tavro la garde chiffrée sur son serveur et l'efface dès que tu te déconnectes."
          : "Tavro refuse toute clé qui permet le retrait, garde la tienne chiffrée sur son serveur et l'efface dès que tu te déconnectes."}
      </p>
      {live ? (
        <button type="submit" disabled={!enabled || !complete}>
          {live.busy ? "Connexion…" : "Connecter"}
        </button>
      ) : (
        <button type="button" disabled>
          {DISABLED_LABEL[connection.state]}
        </button>
      )}
    </form>
  );
}

function DemoFlow({
  platform,
  connection,
  demo,
}: {
  platform: Platform;
  connection: Connection;
  demo: DemoCalls;
}) {
  const [keys, setKeys] = useState<KeysCapability | null>(null);
  const [state, setState] = useState<DemoState | null>(null);
  const [account, setAccount] = useState<SimulatorAccount | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    Promise.all([demo.keys(), demo.state(platform.id)])
      .then(async ([k, s]) => {
        if (!alive.current) return;
        setKeys(k);
        setState(s);
        if (s.connected) setAccount(await demo.account(platform.id));
      })
      .catch((e) => alive.current && setError(errorText(e)));
    return () => {
      alive.current = false;
    };
  }, [demo, platform.id]);

  const act = async (label: string, run: () => Promise<DemoState>) => {
    if (busy) return;
    setBusy(label);
    setError(null);
    try {
      const next = await run();
      if (!alive.current) return;
      setState(next);
      setAccount(next.connected ? await demo.account(platform.id) : null);
    } catch (e) {
      if (!alive.current) return;
      setError(errorText(e));
      demo.state(platform.id).then(
        (s) => alive.current && setState(s),
        () => {},
      );
    } finally {
      if (alive.current) setBusy(null);
    }
  };

  if (!keys || !state) return error ? <Notice tone="error">{error}</Notice> : <p>Lecture…</p>;
  if (state.connected) {
    return (
      <section>
        <p>
          Connecté en démo :{" "}
          {platform.id === "okx"
            ? "outils, clé, compte et démo vérifiés"
            : "clé, compte et démo vérifiés"}
          {state.connectedAtMs ? `, le ${parisLongAt(state.connectedAtMs)}.` : "."}
        </p>
        {error && <Notice tone="error">{error}</Notice>}
        {account && <DemoAccount account={account} name={platform.name} />}
        <button
          type="button"
          disabled={busy !== null}
          onClick={() => act("read", async () => state)}
        >
          {busy === "read" ? "Lecture…" : "Relire le compte"}
        </button>{" "}
        <button
          type="button"
          disabled={busy !== null}
          onClick={() => act("off", () => demo.disconnect(platform.id))}
        >
          {busy === "off" ? "Déconnexion…" : "Déconnecter"}
        </button>
        <p className="cx-hint">Déconnecter efface ta clé de Tavro.</p>
      </section>
    );
  }
  if (state.keySavedAtMs !== null) {
    return (
      <section>
        <p>
          Ta clé est gardée, chiffrée, depuis le {parisLongAt(state.keySavedAtMs)} ; le branchement
          n'a pas abouti.
        </p>
        {state.why && <Notice tone="warn">{state.why}</Notice>}
        {error && <Notice tone="error">{error}</Notice>}
        <button
          type="button"
          disabled={busy !== null}
          onClick={() => act("retry", () => demo.connect(platform.id))}
        >
          {busy === "retry" ? "Branchement…" : "Réessayer"}
        </button>{" "}
        <button
          type="button"
          disabled={busy !== null}
          onClick={() => act("erase", () => demo.disconnect(platform.id))}
        >
          {busy === "erase" ? "Effacement…" : "Effacer la clé"}
        </button>
      </section>
    );
  }
  return (
    <>
      {error && <Notice tone="error">{error}</Notice>}
      <MethodsPanel
        platform={platform}
        connection={connection}
        live={{
          accepts: keys.accepts,
          why: keys.why,
          ip: state.serverIps[0] ?? null,
          busy: busy !== null,
          submit: (values) =>
            act("connect", async () => {
              await demo.storeKey(platform.id, values);
              return demo.connect(platform.id);
            }),
        }}
      />
    </>
  );
}

function DemoAccount({ account, name }: { account: SimulatorAccount; name: string }) {
  const c = account.currency;
  return (
    <div className="cx-account">
      <div className="cx-tiles">
        <Tile label="Capital" value={`${showDecimal(account.equity)} ${c}`} />
        <Tile label="Disponible" value={`${showDecimal(account.available)} ${c}`} />
        <Tile
          label="PnL latent"
          value={`${showDecimal(account.unrealizedPnl, true)} ${c}`}
          tone={tone(account.unrealizedPnl)}
        />
      </div>
      {account.positions.length === 0 ? (
        <p>Aucune position ouverte.</p>
      ) : (
        <table>
          <caption>Positions ouvertes du compte démo {ofName(name)}</caption>
          <thead>
            <tr>
              {[
                "Marché",
                "Sens",
                "Quantité",
                "Entrée",
                "Levier",
                "PnL latent",
                "Stop",
                "Objectif",
              ].map((h) => (
                <th key={h}>{h}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {account.positions.map((p) => (
              <tr key={p.market}>
                <td>{p.market}</td>
                <td>{p.side === "short" ? "Short" : "Long"}</td>
                <td>{showDecimal(p.quantity)}</td>
                <td>{showDecimal(p.entryPrice)}</td>
                <td>{p.leverage}×</td>
                <td className={`cx-tone-${tone(p.unrealizedPnl)}`}>
                  {showDecimal(p.unrealizedPnl, true)}
                </td>
                <td>{showDecimal(p.stopLoss)}</td>
                <td>{showDecimal(p.takeProfit)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {account.openOrders.length === 0 ? (
        <p>Aucun ordre en attente.</p>
      ) : (
        <table>
          <caption>Ordres en attente du compte démo {ofName(name)}</caption>
          <thead>
            <tr>
              {["Marché", "Sens", "Type", "Quantité", "Prix"].map((h) => (
                <th key={h}>{h}</th>
              ))}
            </tr>
          </thead>
          <tbody>
            {account.openOrders.map((o) => (
              <tr key={o.orderId}>
                <td>{o.market}</td>
                <td>{o.side === "short" ? "Short" : "Long"}</td>
                <td>{o.orderType === "market" ? "Au marché" : "Limite"}</td>
                <td>{showDecimal(o.quantity)}</td>
                <td>{showDecimal(o.price)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function Tile({
  label,
  value,
  tone: t,
  detail,
  state,
}: {
  label: string;
  value: string;
  tone?: string;
  detail?: string;
  state?: "warn" | "alert";
}) {
  return (
    <div className={`cx-tile${state ? ` cx-tile--${state}` : ""}`} data-state={state}>
      <span className="cx-tile__label">{label}</span>
      <span className={`cx-tile__value cx-tone-${t ?? "neutral"}`}>{value}</span>
      {detail && <span className="cx-hint">{detail}</span>}
    </div>
  );
}
