import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { platform as client } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { usePoll } from "../kit/poller";
import { DataSection } from "./archive/DataSection";
import { ConnectionWindow } from "./ConnectionWindow";
import { connectionOf, PLATFORMS, type Platform } from "./catalogue";
import { demoCalls } from "./demoCalls";
import { executionCalls } from "./executionCalls";
import type { ExecutionStatus } from "./executionReaders";
import { StopDock } from "./StopDock";
import { ZivavPage } from "./ZivavPage";
import "./connectors.css";

type Stamped = { status: ExecutionStatus; stamp: number };

/** The platform catalogue and the ZivaV page, with the emergency stop on both. */
export function ConnectorsModule({ active, open }: ModuleProps) {
  const calls = useMemo(() => executionCalls(apiClient), []);
  const demo = useMemo(() => demoCalls(apiClient, client.copyServiceBase), []);
  const [page, setPage] = useState<"home" | "zivav">("home");
  const [windowFor, setWindowFor] = useState<Platform | null>(null);
  const changes = useRef(0);
  const handled = useRef(0);
  const homeScroll = useRef(0);
  const zivavTile = useRef<HTMLButtonElement>(null);

  const status = usePoll<Stamped>("execution-status", {
    read: async (signal) => {
      const stamp = changes.current;
      return { status: await calls.status(signal), stamp };
    },
    next: () => 5000,
    // A status read before a local change never replaces what that change answered.
    supersedes: (next, current) => next.stamp >= current.stamp,
    enabled: active,
  });
  const journal = usePoll("execution-journal", {
    read: (signal) => calls.journal(50, signal),
    next: () => 5000,
    enabled: active && page === "zivav",
  });
  const offer = useCallback(
    (s: ExecutionStatus) => {
      changes.current += 1;
      status.offer({ status: s, stamp: changes.current });
    },
    [status],
  );

  useEffect(() => {
    if (!open || open.sequence === handled.current) return;
    handled.current = open.sequence;
    if (open.target === "zivav") setPage("zivav");
  }, [open]);

  const goZivav = () => {
    homeScroll.current = document.scrollingElement?.scrollTop ?? 0;
    setPage("zivav");
  };
  const goHome = () => {
    setPage("home");
    requestAnimationFrame(() => {
      if (document.scrollingElement) document.scrollingElement.scrollTop = homeScroll.current;
      zivavTile.current?.focus();
    });
  };

  const current = status.value?.status ?? null;
  const statusError = status.error ? errorText(status.error) : null;
  const simulator = current?.connectors.find((c) => c.id === "simulator");

  return (
    <div className="cx">
      <p className="cx-eyebrow">MCP · exécution · garde-fous</p>
      {page === "zivav" ? (
        <ZivavPage
          calls={calls}
          status={current}
          statusError={statusError}
          onRetry={() => void status.refresh()}
          onStatus={offer}
          refresh={() => void status.refresh()}
          onBack={goHome}
          journal={{
            events: journal.value ?? null,
            error: journal.error ? errorText(journal.error) : null,
          }}
          refreshJournal={() => void journal.refresh()}
        />
      ) : (
        <>
          <StopDock
            calls={calls}
            killSwitch={current?.killSwitch ?? null}
            onChanged={() => void status.refresh()}
            onKillSwitch={(k) => current && offer({ ...current, killSwitch: k })}
          />
          <section aria-labelledby="cx-platforms">
            <h2 id="cx-platforms">Plateformes · {PLATFORMS.length}</h2>
            <p>
              Chaque plateforme se branche par sa méthode, avec ton compte à toi : ouvre-la pour la
              connecter. L'IA décide selon tes règles, le code exécute, en démo seulement ; en phase
              1, l'IA ne juge encore que l'historique. L'argent réel reste verrouillé.
            </p>
            <ul className="cx-tiles-grid">
              {PLATFORMS.map((p) => {
                const c = connectionOf(p.id);
                const isZivav = p.id === "zivav";
                const live = simulator?.state === "connected";
                return (
                  <li key={p.id}>
                    <button
                      type="button"
                      ref={isZivav ? zivavTile : undefined}
                      className={`cx-platform${!isZivav && c.state === "coming" ? " cx-platform--coming" : ""}`}
                      onClick={() => (isZivav ? goZivav() : setWindowFor(p))}
                    >
                      <span className="cx-logo" aria-hidden="true">
                        {p.name.slice(0, 2)}
                      </span>
                      <span className="cx-platform__name">{p.name}</span>
                      <span className="cx-platform__state">
                        {isZivav ? (
                          <>
                            {live && <span className="cx-dot" aria-hidden="true" />}Simulateur
                            {simulator && (
                              <span className="cx-sr">{live ? ", connecté" : ", déconnecté"}</span>
                            )}
                          </>
                        ) : c.state === "available" ? (
                          "Démo"
                        ) : (
                          <>
                            <span aria-hidden="true">◷ </span>À venir
                          </>
                        )}
                      </span>
                    </button>
                  </li>
                );
              })}
            </ul>
          </section>
          <section aria-labelledby="cx-legend">
            <h3 id="cx-legend">Ce que disent les tuiles</h3>
            <dl>
              <dt>Simulateur</dt>
              <dd>
                ZivaV, simulé par Tavro sur un compte d'argent fictif : aucun ordre ne part vers une
                plateforme.
              </dd>
              <dt>Démo</dt>
              <dd>
                se connecte dès maintenant, avec ta clé, au compte démo de la plateforme : jamais
                d'argent réel.
              </dd>
              <dt>À venir</dt>
              <dd>pas encore connectable : sa fenêtre dit pourquoi, et ce qu'il reste à faire.</dd>
            </dl>
          </section>
          {windowFor && (
            <ConnectionWindow platform={windowFor} demo={demo} onClose={() => setWindowFor(null)} />
          )}
          {client.previewWithoutService && <DataSection active={active} />}
        </>
      )}
      <footer className="cx-notes">
        <p>Un outil de test : ni conseil en investissement, ni promesse de résultat.</p>
        <p>
          Le simulateur joue avec de l'argent fictif ; ses résultats ne disent rien d'un compte
          réel.
        </p>
      </footer>
    </div>
  );
}

export default ConnectorsModule;
