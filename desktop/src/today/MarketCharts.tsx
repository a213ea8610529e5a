import { marketCategoryLabel } from "../foundation/markets/marketEntry";
import { Dialog } from "../kit/Dialog";
import {
  biggestMoves,
  byCategory,
  type CountedMarket,
  dollars,
  histogram,
  median,
  SCATTER,
  scatter,
} from "./marketFigures";

const NBSP = "\u00a0";
const pct = (p: number) =>
  `${p > 0 ? "+" : p < 0 ? "\u2212" : ""}${Math.abs(p).toFixed(2).replace(".", ",")}${NBSP}%`;
const marketsWord = (n: number) => (n > 1 ? `${n} marchés` : `${n} marché`);

function binTitle(count: number, move: string, total: number, flat: boolean): string {
  const share =
    total > 0 && count > 0 ? `, ${Math.round((count / total) * 100)}${NBSP}% des marchés` : "";
  const verb = flat ? "est" : "a";
  if (count === 0) return `Aucun marché n'${verb} ${move}.`;
  if (count === 1) return `1 marché ${verb} ${move}${share}.`;
  return flat
    ? `${count} marchés sont restés stables${share}.`
    : `${count} marchés ont ${move}${share}.`;
}

type Props = {
  readonly markets: readonly CountedMarket[];
  readonly source: string;
  readonly mainCount: number;
  readonly hip3Count: number;
  readonly onClose: () => void;
};

/** The five figures of the market, in SVG and lists. */
export function MarketCharts({ markets, source, mainCount, hip3Count, onClose }: Props) {
  const bins = histogram(markets);
  const fullest = Math.max(1, ...bins.map((b) => b.count));
  const up = markets.filter((m) => m.direction === "up").length;
  const down = markets.filter((m) => m.direction === "down").length;
  const flat = markets.length - up - down;
  const mid = median(markets.map((m) => m.percent));
  const categories = byCategory(markets);
  const volumes = [...categories].sort((a, b) => b.volume - a.volume);
  const total = markets.reduce((s, m) => s + m.volume, 0);
  const largest = Math.max(1, ...volumes.map((c) => c.volume));
  const moves = biggestMoves(markets);
  const widest = Math.max(1, ...[...moves.rises, ...moves.falls].map((m) => Math.abs(m.percent)));
  const plot = scatter(markets);
  const eyebrow = `Hyperliquid · 24 h · ${mainCount > 1 ? `${mainCount} marchés principaux` : `${mainCount} marché principal`}${hip3Count > 0 ? ` + ${hip3Count} marché${hip3Count > 1 ? "s" : ""} HIP-3` : ""}`;
  const empty = "Aucun marché compté dans cet instantané.";
  return (
    <Dialog title="Le marché en graphiques" eyebrow={eyebrow} size="wide" onClose={onClose}>
      <figure className="today-figure">
        <figcaption>
          <strong>Répartition des variations</strong>{" "}
          <small>{source} · variation sur 24 h, en %</small>
        </figcaption>
        {markets.length === 0 ? (
          <p className="today-muted">{empty}</p>
        ) : (
          <>
            <p>
              Sur {marketsWord(markets.length)} comptés, ▼ {down} en baisse, ▲ {up} en hausse
              {flat > 0 ? ` et ${flat} stable${flat > 1 ? "s" : ""}` : ""}.
            </p>
            {mid !== null ? (
              <p>
                Variation médiane : {pct(mid)} (la moitié des marchés a fait moins, l'autre moitié
                plus).
              </p>
            ) : null}
            <div className="today-histogram">
              {bins.map((b, i) => (
                <div
                  key={b.label}
                  className="today-bin"
                  title={binTitle(b.count, b.move, markets.length, i === 5)}
                >
                  <span
                    className={`today-bin-bar ${i < 5 ? "today-down-bg" : i === 5 ? "today-flat-bg" : "today-up-bg"}`}
                    style={{ height: `${(b.count / fullest) * 100}%` }}
                  />
                  <small>{b.label}</small>
                </div>
              ))}
            </div>
            <p className="today-sides">
              <span>◀ En baisse</span>
              <span>En hausse ▶</span>
            </p>
          </>
        )}
      </figure>
      <figure className="today-figure">
        <figcaption>
          <strong>Hausses et baisses par catégorie</strong>
        </figcaption>
        {categories.length === 0 ? (
          <p className="today-muted">{empty}</p>
        ) : (
          <ul className="today-split-list">
            {categories.map((c) => (
              <li key={c.category}>
                <span>{marketCategoryLabel[c.category]}</span>
                <span className="today-bar" aria-hidden="true">
                  <span className="today-bar-up" style={{ flexGrow: c.up }} />
                  <span className="today-bar-flat" style={{ flexGrow: c.flat }} />
                  <span className="today-bar-down" style={{ flexGrow: c.down }} />
                </span>
                <span>▲ {c.up}</span> <span>▼ {c.down}</span>{" "}
                {c.flat > 0 ? <span>= {c.flat}</span> : null}
              </li>
            ))}
          </ul>
        )}
      </figure>
      <figure className="today-figure">
        <figcaption>
          <strong>Volume par catégorie</strong>{" "}
          <small>
            {source} · {dollars(total)} en tout
          </small>
        </figcaption>
        {total <= 0 ? (
          <p className="today-muted">Aucun volume dans cet instantané.</p>
        ) : (
          <svg
            className="today-svg"
            viewBox={`0 0 600 ${volumes.length * 24}`}
            role="img"
            aria-label="Volume par catégorie"
          >
            {volumes.map((c, i) => (
              <g key={c.category} transform={`translate(0 ${i * 24})`}>
                <text x="0" y="15">
                  {marketCategoryLabel[c.category]}
                </text>
                <rect
                  x="120"
                  y="4"
                  height="14"
                  width={(c.volume / largest) * 320}
                  className="today-volume-bar"
                />
                <text
                  x="450"
                  y="15"
                >{`${((c.volume / total) * 100).toFixed(1).replace(".", ",")}${NBSP}% · ${dollars(c.volume)}`}</text>
              </g>
            ))}
          </svg>
        )}
      </figure>
      <figure className="today-figure">
        <figcaption>
          <strong>Plus fortes variations</strong>{" "}
          <small>{source} · marchés de plus de 1 M$ échangés</small>
        </figcaption>
        <div className="today-moves">
          {(
            [
              ["Hausses", moves.rises, "Aucune hausse."],
              ["Baisses", moves.falls, "Aucune baisse."],
            ] as const
          ).map(([title, rows, none]) => (
            <div key={title}>
              <h4>{title}</h4>
              {rows.length === 0 ? (
                <p className="today-muted">{none}</p>
              ) : (
                <ul>
                  {rows.map((m) => (
                    <li
                      key={m.coin}
                      title={`${m.name} · ${m.coin} · ${dollars(m.volume)} échangés`}
                    >
                      <span>{m.name}</span>
                      <span
                        className={
                          m.direction === "up"
                            ? "today-up-bg today-move-bar"
                            : "today-down-bg today-move-bar"
                        }
                        style={{ width: `${(Math.abs(m.percent) / widest) * 100}%` }}
                      />
                      <span>{pct(m.percent)}</span>
                    </li>
                  ))}
                </ul>
              )}
            </div>
          ))}
        </div>
      </figure>
      <figure className="today-figure">
        <figcaption>
          <strong>Variation et volume</strong>{" "}
          <small>{source} · au-delà de ±20 %, sur le bord</small>
        </figcaption>
        {plot.points.length === 0 ? (
          <p className="today-muted">Aucun marché échangé dans cet instantané.</p>
        ) : (
          <svg
            className="today-svg"
            viewBox={`0 0 ${SCATTER.width} ${SCATTER.height}`}
            role="img"
            aria-label={`${plot.points.length} marchés selon leur volume et leur variation sur 24 h : ${plot.points.filter((p) => p.market.direction === "up").length} en hausse, ${plot.points.filter((p) => p.market.direction === "down").length} en baisse.`}
          >
            {[-20, -10, 0, 10, 20].map((g) => (
              <g key={g}>
                <line
                  x1={SCATTER.left}
                  x2={SCATTER.width - SCATTER.right}
                  y1={plot.yOf(g)}
                  y2={plot.yOf(g)}
                  className={g === 0 ? "today-grid-zero" : "today-grid"}
                />
                <text
                  x={SCATTER.left - 6}
                  y={plot.yOf(g) + 4}
                  textAnchor="end"
                >{`${g > 0 ? "+" : g < 0 ? "\u2212" : ""}${Math.abs(g)}${NBSP}%`}</text>
              </g>
            ))}
            {plot.ticks.map((t) => (
              <text key={t.value} x={t.x} y={SCATTER.height - 10} textAnchor="middle">
                {dollars(t.value)}
              </text>
            ))}
            {plot.points.map((p) => (
              <circle
                key={p.market.coin}
                cx={p.x}
                cy={p.y}
                r={3}
                className={`today-dot-${p.market.direction}`}
              >
                <title>{`${p.market.coin} · ${pct(p.market.percent)} · ${dollars(p.market.volume)}`}</title>
              </circle>
            ))}
          </svg>
        )}
      </figure>
    </Dialog>
  );
}
