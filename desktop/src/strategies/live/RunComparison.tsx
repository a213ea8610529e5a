import { useState } from "react";
import { errorText } from "../../foundation/errorText";
import { dayMonth, hourMinute } from "../../kit/formats/dayTime";
import { NBSP } from "../../kit/formats/frenchText";
import { signed } from "../../kit/formats/numberFormats";
import type { LiveCalls } from "./liveCalls";
import { basisPoints, dayAt, price, signedR } from "./liveFormat";
import { exitReasonLabel, type LiveComparison } from "./liveRecords";

const FIRST = 20;
const stamp = (ms: number) => `${dayMonth(ms)} ${hourMinute(ms)}`;

export function RunComparison({ runId, calls }: { runId: string; calls: LiveCalls }) {
  const [result, setResult] = useState<LiveComparison | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [all, setAll] = useState(false);

  const compare = async () => {
    setBusy(true);
    setError(null);
    try {
      setResult(await calls.compare(runId));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };
  const differences = result ? result.onlyLive.length + result.onlyBacktest.length : 0;
  const anyTouch = result?.pairs.some((p) => p.onTouch) ?? false;
  const pairs = result ? (all ? result.pairs : result.pairs.slice(0, FIRST)) : [];
  return (
    <section className="live-block" aria-labelledby={`live-compare-${runId}`}>
      <h4
        id={`live-compare-${runId}`}
        className="live-block__title"
        title="Le backtest de la même version, rejoué sur les bougies que le direct a lues : mêmes règles, même code. Il dit si les signaux sont les mêmes, et ce qui sépare les prix."
      >
        Comparé au backtest
      </h4>
      <p className="live-hint">
        Les signaux du direct contre ceux d'un backtest de la même version sur les mêmes bougies : à
        vérifier d'un clic.{" "}
        <button type="button" className="kit-button" disabled={busy} onClick={() => void compare()}>
          {busy ? "Calcul…" : result ? "Recalculer" : "Comparer"}
        </button>
      </p>
      {error !== null ? <p className="live-hint live-hint--warn">{error}</p> : null}
      {result ? (
        <>
          <p>
            {differences === 0
              ? `Mêmes signaux : ${result.same} sur ${result.closes} clôtures, du ${dayAt(result.fromMs)} au ${dayAt(result.toMs)}.`
              : `${differences} différence${differences > 1 ? "s" : ""} de signal sur ${result.closes} clôtures ; ${result.same} en commun.`}
          </p>
          <p className="live-hint">
            Sur ces bougies : le direct {result.liveTrades} trade{result.liveTrades > 1 ? "s" : ""}{" "}
            · le backtest {result.backtest.trades} trade{result.backtest.trades > 1 ? "s" : ""},
            espérance{" "}
            {result.backtest.report.expectancyR === null
              ? "—"
              : signedR(result.backtest.report.expectancyR)}
            , résultat {`${signed(result.backtest.report.returnPct, 2)}${NBSP}%`}
          </p>
          {result.pairs.length > 0 ? (
            <div className="live-table-wrap">
              <table className="live-table">
                <thead>
                  <tr>
                    <th>Signal</th>
                    <th>Entrée direct</th>
                    <th>{anyTouch ? "Prix du backtest" : "Ouverture suivante"}</th>
                    <th>Écart</th>
                    <th>Sorties</th>
                    <th>R direct · backtest</th>
                  </tr>
                </thead>
                <tbody>
                  {pairs.map((p) => (
                    <tr key={`${p.openedAt}-${p.entryId}`}>
                      <td className="figure">
                        {stamp(p.openedAt)} · {p.entryId}
                      </td>
                      <td className="figure">{p.live ? price(p.live.entryPrice) : "ouverte"}</td>
                      <td className="figure">
                        {price(p.nextOpen)}
                        {p.onTouch ? " · niveau" : ""}
                      </td>
                      <td className="figure">
                        {p.openGapBps === null ? "—" : basisPoints(p.openGapBps)}
                      </td>
                      <td>
                        {p.live ? exitReasonLabel(p.live.exitReason) : "—"} ·{" "}
                        {exitReasonLabel(p.backtest.exitReason)}
                      </td>
                      <td className="figure">
                        {p.live ? signedR(p.live.r) : "—"} · {signedR(p.backtest.r)}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
              {result.pairs.length > FIRST ? (
                <button type="button" className="kit-link-button" onClick={() => setAll(!all)}>
                  {all
                    ? "Les 20 premiers seulement"
                    : `Voir les ${result.pairs.length} trades communs`}
                </button>
              ) : null}
            </div>
          ) : null}
          {result.onlyBacktest.length > 0 ? (
            <p className="live-hint">
              Seulement dans le backtest :{" "}
              {result.onlyBacktest.map((p) => `${stamp(p.openedAt)} (${p.entryId})`).join(", ")}.
            </p>
          ) : null}
          {result.onlyLive.length > 0 ? (
            <p className="live-hint">
              Seulement dans le direct :{" "}
              {result.onlyLive.map((p) => `${stamp(p.openedAt)} (${p.entryId})`).join(", ")}.
            </p>
          ) : null}
          {result.notes.map((n) => (
            <p key={n} className="live-hint">
              {n}
            </p>
          ))}
        </>
      ) : null}
    </section>
  );
}
