import Big from "big.js";
import { type ReactElement, useEffect, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import { wording } from "../foundation/platform";
import { Notice } from "../kit/Notice";
import { Pill } from "../kit/Pill";
import { usePoll } from "../kit/poller";
import { SkeletonTable, SkeletonTile } from "../kit/Skeleton";
import { parisAt, showDecimal, tone } from "./amounts";
import { detailValue, eventLabel } from "./auditLabels";
import { Tile } from "./ConnectionWindow";
import type { ExecutionCalls, Sent } from "./executionCalls";
import type { AuditEvent, Connector, ExecutionStatus, SimulatorAccount } from "./executionReaders";
import { SentCard } from "./OrderResultCard";
import { SafeguardsForm } from "./SafeguardsForm";
import { StopDock } from "./StopDock";
import { TestOrderForm } from "./TestOrderForm";

const STATE_LABEL = {
  connected: "Connecté",
  disconnected: "Déconnecté",
  error: "Erreur",
  locked: "Verrouillé",
} as const;
const MODE_LABEL = {
  simulation: "Simulation · argent fictif",
  demo: "Démo",
  real: "Argent réel",
} as const;
const FAULTS = [
  [
    "loseNextResponse",
    "Perdre la prochaine réponse",
    "Le prochain ordre s'exécute, mais sa réponse se perd : le moteur doit relire le compte, sans jamais renvoyer l'ordre.",
  ],
  [
    "refuseNext",
    "Refuser le prochain ordre",
    "Le simulateur répond par une erreur au prochain ordre, sans rien exécuter.",
  ],
  [
    "changeTools",
    "Changer les outils",
    "Le schéma de l'outil d'ouverture change : l'empreinte ne correspond plus au contrat, aucun ordre ne part.",
  ],
] as const;

function roleLabel(role: string, aiVisible: boolean): string {
  switch (role) {
    case "order":
      return "ordre · code seul";
    case "read":
      return aiVisible ? "lecture · IA autorisée" : "lecture · code seul";
    case "history":
      return "historique · import du journal";
    case "never":
      return "jamais appelé";
    default:
      return "inconnu · ignoré";
  }
}

const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

type Props = {
  calls: ExecutionCalls;
  status: ExecutionStatus | null;
  statusError: string | null;
  onRetry: () => void;
  onStatus: (s: ExecutionStatus) => void;
  refresh: () => void;
  onBack: () => void;
  journal: { events: AuditEvent[] | null; error: string | null };
  refreshJournal: () => void;
};

export function ZivavPage({
  calls,
  status,
  statusError,
  onRetry,
  onStatus,
  refresh,
  onBack,
  journal,
  refreshJournal,
}: Props) {
  const simulator = status?.connectors.find((c) => c.id === "simulator") ?? null;
  const real = status?.connectors.find((c) => c.id === "zivav") ?? null;
  const connected = simulator?.state === "connected";
  // Read every 3 s while the simulator is connected; a later reading never gives way to an earlier
  // one, so a reconciled account is not undone by a read that was already under way.
  const accountPoll = usePoll<SimulatorAccount>("connectors:simulator-account", {
    read: (signal) => calls.account(signal),
    next: () => 3000,
    retryMs: 3000,
    supersedes: (next, current) => next.readAtMs >= current.readAtMs,
    enabled: connected,
  });
  const account = connected ? (accountPoll.value ?? null) : null;
  const accountError = accountPoll.error ? errorText(accountPoll.error) : null;
  const afterAction = () => {
    refresh();
    refreshJournal();
    if (connected) void accountPoll.refresh();
  };

  return (
    <div className="cx-zivav">
      <StopDock
        calls={calls}
        killSwitch={status?.killSwitch ?? null}
        onChanged={afterAction}
        onKillSwitch={(k) => status && onStatus({ ...status, killSwitch: k })}
      />
      {statusError && (
        <Notice tone="error">
          {statusError}{" "}
          <button type="button" onClick={onRetry}>
            Réessayer
          </button>
        </Notice>
      )}
      <button type="button" className="cx-back" onClick={onBack}>
        Toutes les plateformes
      </button>
      <header className="cx-header">
        <h2>ZivaV</h2>
        <p>Simulateur {wording.simulatorOn} · argent fictif · connexion réelle verrouillée</p>
      </header>
      <LockCard status={status} />
      <section>
        <h3>Connexions</h3>
        <p>
          Tavro branche le connecteur MCP de ZivaV. L'IA décide selon tes règles, le code exécute,
          en démo seulement ; en phase 1, l'IA ne juge encore que l'historique.
        </p>
        <RealConnectorCard connector={real} />
        <SimulatorCard
          calls={calls}
          connector={simulator}
          status={status}
          onStatus={(s) => {
            onStatus(s);
            refreshJournal();
          }}
          onReconciled={(a) => {
            accountPoll.offer(a);
            refreshJournal();
            refresh();
          }}
        />
      </section>
      <AccountCard
        calls={calls}
        account={account}
        error={accountError}
        connected={connected}
        status={status}
        onChanged={afterAction}
      />
      {status &&
        (status.reservedBy ? (
          <Notice tone="info">
            {status.reservedBy} utilise le compte du simulateur : ses ordres et ses positions sont
            les siens. Les ordres de test, les fermetures et le débranchement attendent qu'elle
            s'arrête (onglet Copie) ; l'arrêt d'urgence, lui, reste permis.
          </Notice>
        ) : (
          <TestOrderForm
            calls={calls}
            limits={status.limits}
            account={account}
            connected={connected}
            stopActive={status.killSwitch.active}
            pending={simulator?.pending ?? []}
            onSent={afterAction}
          />
        ))}
      {status && (
        <SafeguardsForm
          calls={calls}
          status={status}
          currency={account?.currency ?? "USDT"}
          onSaved={onStatus}
        />
      )}
      <AuditJournal events={journal.events} error={journal.error} onRefresh={refreshJournal} />
    </div>
  );
}

function LockCard({ status }: { status: ExecutionStatus | null }) {
  const enabled = status?.realExecution.enabled ?? false;
  return (
    <section className="cx-card">
      <p className="cx-kicker">Exécution</p>
      <h3>
        {enabled ? "Ordres réels : déverrouillés" : "Ordres réels : verrouillés"}{" "}
        <Pill tone={enabled ? "warn" : "neutral"} text={enabled ? "Déverrouillé" : "Verrouillé"} />
      </h3>
      <p>
        {enabled
          ? "Le moteur annonce l'exécution réelle ouverte : vérifie qu'une décision consignée l'autorise."
          : "En phase 1, seul le simulateur local peut servir : aucune clé, aucun ordre réel."}
      </p>
      <h4>Avant le premier ordre réel</h4>
      {status ? (
        <ul>
          {status.realExecution.conditions.map((c) => (
            <li key={c.id}>
              {c.done ? "☑" : "☐"} {c.label}
            </li>
          ))}
        </ul>
      ) : (
        <p>Lecture des conditions…</p>
      )}
      <p className="cx-hint">
        Le verrou est écrit dans le code du moteur : aucun bouton de l'interface ne l'ouvre.
      </p>
    </section>
  );
}

function RealConnectorCard({ connector }: { connector: Connector | null }) {
  return (
    <section className="cx-card">
      <p className="cx-kicker">Connecteur réel</p>
      <h3>
        {connector?.label ?? "ZivaV"}{" "}
        <Pill
          text={`${connector?.state === "locked" ? "🔒 " : ""}${connector ? STATE_LABEL[connector.state] : "Verrouillé"}`}
        />{" "}
        <Pill text={connector ? MODE_LABEL[connector.mode] : "Argent réel"} />
      </h3>
      <p>
        Le branchement réel attend les conditions ci-dessus : d'ici là, le moteur n'accepte ni
        adresse ni clé pour ZivaV, et rien ne lui est envoyé.
      </p>
      <ul>
        <li>
          ZivaV n'a pas de compte démo : un ordre passé par son connecteur engagerait de l'argent
          réel.
        </li>
        <li>
          ZivaV ne publie pas la liste de ses outils : à la connexion, le moteur comparera leur
          empreinte au contrat provisoire, et aucun ordre ne partira s'ils diffèrent.
        </li>
        <li>
          Ce moteur ne prend aucune clé pour ZivaV : il n'en garde donc aucune, ni dans un fichier
          ni dans un journal.
        </li>
      </ul>
      <label className="cx-field">
        Adresse du connecteur MCP
        <input disabled readOnly placeholder="https://mcp.zivav.com/mcp?token=…" />
        <span className="cx-hint">
          Champ désactivé : le branchement réel est verrouillé dans le code. Rien n'est envoyé
          d'ici.
        </span>
      </label>
    </section>
  );
}

function SimulatorCard({
  calls,
  connector,
  status,
  onStatus,
  onReconciled,
}: {
  calls: ExecutionCalls;
  connector: Connector | null;
  status: ExecutionStatus | null;
  onStatus: (s: ExecutionStatus) => void;
  onReconciled: (a: SimulatorAccount) => void;
}) {
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [relu, setRelu] = useState<string | null>(null);
  const connected = connector?.state === "connected";
  const run = async (label: string, action: () => Promise<ExecutionStatus>) => {
    if (busy) return;
    setBusy(label);
    setError(null);
    try {
      onStatus(await action());
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(null);
    }
  };
  const reconcile = async () => {
    if (busy) return;
    setBusy("reconcile");
    try {
      const a = await calls.reconcile();
      onReconciled(a);
      setRelu(`Compte relu à ${parisAt(a.readAtMs)}.`);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(null);
    }
  };
  const pending = connector?.pending ?? [];
  return (
    <section className="cx-card" aria-labelledby="cx-sim">
      <p className="cx-kicker">{capitalised(wording.simulatorOn)}</p>
      <h3 id="cx-sim">
        {connector?.label ?? "Simulateur ZivaV (local)"}{" "}
        <Pill
          tone={connected ? "up" : "neutral"}
          text={connector ? STATE_LABEL[connector.state] : "Lecture…"}
        />{" "}
        {connector && <Pill text={MODE_LABEL[connector.mode]} />}
      </h3>
      <p>
        Un faux serveur ZivaV lancé {wording.simulatorOn} : le même protocole MCP, un compte fictif
        en USDT, des pannes à la demande. Il sert à éprouver tout le chemin d'un ordre, sans clé et
        sans argent.
      </p>
      {connected ? (
        <button type="button" disabled={busy !== null} onClick={() => run("off", calls.disconnect)}>
          {busy === "off" ? "Déconnexion…" : "Déconnecter"}
        </button>
      ) : (
        <button
          type="button"
          disabled={busy !== null || !status}
          onClick={() => run("on", calls.connect)}
        >
          {busy === "on" ? "Connexion…" : "Connecter le simulateur"}
        </button>
      )}
      {connector?.endpoint && <p>Adresse {connector.endpoint}</p>}
      {error && <Notice tone="error">{error}</Notice>}
      {connector?.error && <Notice tone="error">{connector.error}</Notice>}
      {connector?.toolsCheck && (
        <p>
          <strong>
            {connector.toolsCheck.ok ? "Outils conformes" : "Outils modifiés : plus aucun ordre"}
          </strong>
          <br />
          Empreinte {connector.toolsCheck.fingerprint}
          {connector.toolsCheck.fingerprint === connector.toolsCheck.expected
            ? " · égale à celle du contrat"
            : ` · attendue ${connector.toolsCheck.expected}`}
          {connector.toolsCheck.missing.length > 0 && (
            <>
              <br />
              Outils absents : {connector.toolsCheck.missing.join(", ")}
            </>
          )}
        </p>
      )}
      {pending.length > 0 ? (
        <Notice tone="warn">
          Résultat inconnu sur {pending.join(", ")} : aucun nouvel ordre sur{" "}
          {pending.length > 1 ? "ces marchés" : "ce marché"} avant d'avoir relu le compte.{" "}
          <button type="button" onClick={reconcile} disabled={busy !== null}>
            {busy === "reconcile" ? "Lecture…" : "Vérifier le compte"}
          </button>
        </Notice>
      ) : (
        relu && <p role="status">{relu}</p>
      )}
      <fieldset disabled={!connected}>
        <legend>Pannes de test</legend>
        {!connected && <p className="cx-hint">Connecte le simulateur pour provoquer une panne.</p>}
        {FAULTS.map(([key, label, help]) => (
          <label key={key} className="cx-switch">
            <input
              type="checkbox"
              checked={connector?.faults?.[key] ?? false}
              onChange={(e) => {
                if (busy) return;
                void run(key, () => calls.setFaults({ [key]: e.target.checked }));
              }}
            />{" "}
            {label}
            <span className="cx-hint">{help}</span>
          </label>
        ))}
      </fieldset>
      <h4>Outils du connecteur</h4>
      {connector && connector.tools.length > 0 ? (
        <table>
          <thead>
            <tr>
              <th>Outil</th>
              <th>Rôle</th>
            </tr>
          </thead>
          <tbody>
            {connector.tools.map((t) => (
              <tr key={t.name}>
                <td>
                  <code>{t.name}</code>
                </td>
                <td>{roleLabel(t.role, t.aiVisible)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : (
        <p className="cx-hint">Lus à la connexion : chacun avec ce que Tavro le laisse faire.</p>
      )}
    </section>
  );
}

export function lossMeter(
  loss: string | null,
  ceiling: string | null,
): { fill: number; state?: "warn" | "alert" } | null {
  if (ceiling === null) return null;
  const l = loss !== null ? new Big(loss) : new Big(0);
  const fill = l.gt(0) ? Math.min(1, Math.max(0, Number(l.div(ceiling).toString()))) : 0;
  return { fill, state: fill >= 1 ? "alert" : fill >= 0.75 ? "warn" : undefined };
}

function AccountCard({
  calls,
  account,
  error,
  connected,
  status,
  onChanged,
}: {
  calls: ExecutionCalls;
  account: SimulatorAccount | null;
  error: string | null;
  connected: boolean;
  status: ExecutionStatus | null;
  onChanged: () => void;
}) {
  const [closing, setClosing] = useState<string | null>(null);
  const [closed, setClosed] = useState<{ market: string; sent: Sent } | null>(null);
  const pending = status?.connectors.find((c) => c.id === "simulator")?.pending ?? [];
  const close = async (market: string) => {
    if (closing) return;
    setClosing(market);
    const sent = await calls.closePosition(market, 100);
    setClosing(null);
    setClosed({ market, sent });
    onChanged();
  };
  let body: ReactElement;
  if (!connected) body = <p>Connecte le simulateur pour voir son compte fictif.</p>;
  else if (error && !account) body = <Notice tone="error">{error}</Notice>;
  else if (!account)
    body = (
      <div aria-busy="true">
        <p>Lecture du compte…</p>
        <div className="cx-tiles">
          <SkeletonTile />
          <SkeletonTile />
          <SkeletonTile />
          <SkeletonTile />
        </div>
        <SkeletonTable />
      </div>
    );
  else {
    const c = account.currency;
    const ceiling = status?.limits.maxDailyLoss ?? null;
    const meter = lossMeter(account.dailyLoss, ceiling);
    const positiveLoss = account.dailyLoss !== null && new Big(account.dailyLoss).gt(0);
    const detail = [
      ceiling ? `Plafond ${showDecimal(ceiling)} ${c}` : null,
      account.dayStartEquity
        ? `début de journée (UTC) ${showDecimal(account.dayStartEquity)}`
        : null,
    ]
      .filter(Boolean)
      .join(" · ");
    body = (
      <>
        <p className="cx-hint">Argent fictif · lu à {parisAt(account.readAtMs)} (heure de Paris)</p>
        <div className="cx-tiles">
          <Tile label="Capital" value={`${showDecimal(account.equity)} ${c}`} />
          <Tile label="Disponible" value={`${showDecimal(account.available)} ${c}`} />
          <Tile
            label="PnL latent"
            value={`${showDecimal(account.unrealizedPnl, true)} ${c}`}
            tone={tone(account.unrealizedPnl)}
          />
          <div
            className={`cx-tile${meter?.state ? ` cx-tile--${meter.state}` : ""}`}
            data-state={meter?.state}
          >
            <span className="cx-tile__label">Perte du jour</span>
            {account.dailyLoss === null ? (
              <>
                <span className="cx-tile__value">—</span>
                <span className="cx-hint">Pas encore de capital de début de journée.</span>
              </>
            ) : (
              <span className="cx-tile__value">
                {positiveLoss ? `${showDecimal(account.dailyLoss)} ${c}` : "Aucune"}
              </span>
            )}
            {meter && (
              <meter
                className="cx-meter"
                min={0}
                max={1}
                value={meter.fill}
                aria-label="Perte du jour"
              >
                {(meter.fill * 100).toFixed(1)} %
              </meter>
            )}
            {detail && <span className="cx-hint">{detail}</span>}
          </div>
        </div>
        <h4>Positions</h4>
        {account.positions.length === 0 ? (
          <p>Aucune position ouverte.</p>
        ) : (
          <table>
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
                  "Liquidation",
                  "",
                ].map((h) => (
                  <th key={h}>{h}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {account.positions.map((p) => (
                <tr key={p.market}>
                  <td>
                    {p.market}
                    {pending.includes(p.market) ? " · résultat inconnu" : ""}
                  </td>
                  <td>{p.side === "long" ? "Long" : "Short"}</td>
                  <td>{showDecimal(p.quantity)}</td>
                  <td>{showDecimal(p.entryPrice)}</td>
                  <td>×{p.leverage}</td>
                  <td className={`cx-tone-${tone(p.unrealizedPnl)}`}>
                    {showDecimal(p.unrealizedPnl, true)}
                  </td>
                  <td>{showDecimal(p.stopLoss)}</td>
                  <td>{showDecimal(p.takeProfit)}</td>
                  <td>{showDecimal(p.liquidationPrice)}</td>
                  <td>
                    <button
                      type="button"
                      disabled={closing !== null}
                      onClick={() => close(p.market)}
                    >
                      {closing === p.market ? "Fermeture…" : "Fermer 100 %"}
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        <h4>Ordres ouverts</h4>
        {account.openOrders.length === 0 ? (
          <p>Aucun ordre en attente.</p>
        ) : (
          <table>
            <thead>
              <tr>
                {["Ordre", "Marché", "Sens", "Type", "Quantité", "Prix"].map((h) => (
                  <th key={h}>{h}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {account.openOrders.map((o) => (
                <tr key={o.orderId}>
                  <td>{o.orderId}</td>
                  <td>{o.market}</td>
                  <td>{o.side === "long" ? "Long" : "Short"}</td>
                  <td>{o.orderType === "market" ? "Au marché" : "Limite"}</td>
                  <td>{showDecimal(o.quantity)}</td>
                  <td>{showDecimal(o.price)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {Object.keys(account.prices).length > 0 && (
          <>
            <h4>Prix du simulateur</h4>
            <ul>
              {Object.entries(account.prices).map(([m, p]) => (
                <li key={m}>
                  {m} : {showDecimal(p)}
                </li>
              ))}
            </ul>
            <p className="cx-hint">
              Les prix du marché simulé de Tavro à l'instant de la lecture, pas ceux d'une vraie
              plateforme.
            </p>
          </>
        )}
      </>
    );
  }
  return (
    <section className="cx-card" aria-labelledby="cx-account">
      <h3 id="cx-account">Compte du simulateur</h3>
      {body}
      {closed && (
        <div>
          <p>Fermeture de {closed.market} :</p>
          <SentCard sent={closed.sent} calls={calls} onReread={onChanged} />
        </div>
      )}
    </section>
  );
}

function AuditJournal({
  events,
  error,
  onRefresh,
}: {
  events: AuditEvent[] | null;
  error: string | null;
  onRefresh: () => void;
}) {
  const seen = useRef<Set<number> | null>(null);
  const fresh = new Set<number>();
  if (events) {
    if (seen.current === null) seen.current = new Set(events.map((e) => e.id));
    else for (const e of events) if (!seen.current.has(e.id)) fresh.add(e.id);
  }
  useEffect(() => {
    if (events && seen.current) for (const e of events) seen.current.add(e.id);
  }, [events]);
  return (
    <section className="cx-card" aria-labelledby="cx-journal">
      <h3 id="cx-journal">Journal d'audit</h3>
      <button type="button" onClick={onRefresh}>
        Actualiser
      </button>
      {events === null ? (
        error ? (
          <Notice tone="error">{error}</Notice>
        ) : (
          <p>Lecture du journal…</p>
        )
      ) : events.length === 0 ? (
        <p>Aucun événement pour l'instant.</p>
      ) : (
        <>
          <table>
            <thead>
              <tr>
                <th>Heure</th>
                <th>Événement</th>
                <th>Détail</th>
              </tr>
            </thead>
            <tbody>
              {events.map((e) => {
                const [label, t] = eventLabel(e.event, e.details);
                const keys = Object.keys(e.details);
                return (
                  <tr key={e.id} className={fresh.has(e.id) ? "cx-fresh" : undefined}>
                    <td>{parisAt(e.atMs)}</td>
                    <td className={`cx-event cx-event--${t}`}>{label}</td>
                    <td>
                      {e.connector ? `${e.connector} · ` : ""}
                      {e.message}
                      {keys.length > 0 && (
                        <details>
                          <summary>Détails</summary>
                          <dl>
                            {keys.map((k) => (
                              <div key={k}>
                                <dt>{k}</dt>
                                <dd>{detailValue(e.details[k])}</dd>
                              </div>
                            ))}
                          </dl>
                        </details>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
          <p className="cx-hint">
            {events.length === 1
              ? "Le dernier événement"
              : `Les ${events.length} derniers événements`}
            , à l'heure de Paris.
            {error ? ` Dernière lecture en échec : ${error}` : ""}
          </p>
        </>
      )}
    </section>
  );
}
