import { useState } from "react";
import { apiClient } from "../foundation/service";
import { SkeletonText } from "../kit/Skeleton";
import { blockError, useBlockPoll } from "./blockPoll";
import { readNewsCall } from "./dailyCalls";
import type { NewsRecord } from "./dailyRecords";
import { parisTime, sameParisDay } from "./parisTime";

type Filter = "all" | "crypto" | "economy";

export function NewsBlock() {
  const poll = useBlockPoll<NewsRecord>(
    "today:news",
    (signal) => readNewsCall(apiClient, signal),
    () => 300_000,
    300_000,
  );
  const [filter, setFilter] = useState<Filter>("all");
  const record = poll.value;
  const now = Date.now();
  const categories = new Set(record?.items.map((i) => i.category));
  const effective = filter !== "all" && !categories.has(filter) ? "all" : filter;
  const items = record?.items.filter((i) => effective === "all" || i.category === effective) ?? [];
  const failing = record?.sources.filter((s) => s.fetchedMs === null || s.error !== null) ?? [];
  return (
    <section className="today-block today-news" aria-labelledby="today-news-title">
      <h2 id="today-news-title">Actualités</h2>
      {!record ? (
        poll.error ? (
          <p className="today-error">
            Actualités indisponibles pour l'instant. {blockError(poll.error)}
          </p>
        ) : (
          <SkeletonText lines={6} />
        )
      ) : !record.available ? (
        <p className="today-error">
          Actualités indisponibles : aucune source ne répond pour l'instant.
        </p>
      ) : (
        <>
          {categories.size > 1 ? (
            <fieldset className="today-filters" aria-label="Filtrer les actualités">
              {(["all", "crypto", "economy"] as const).map((f) => (
                <button
                  key={f}
                  type="button"
                  aria-pressed={effective === f}
                  className="today-filter"
                  onClick={() => setFilter(f)}
                >
                  {f === "all" ? "Tout" : f === "crypto" ? "Crypto" : "Économie"}
                </button>
              ))}
            </fieldset>
          ) : null}
          {items.length === 0 ? (
            <p className="today-muted">Aucune actualité dans les dernières 24 heures.</p>
          ) : null}
          <ul className="today-news-list">
            {items.map((item) => (
              <li key={`${item.publishedMs}:${item.url}:${item.title}`} className="today-news-item">
                <span className="today-news-time">
                  {parisTime(item.publishedMs)}
                  {sameParisDay(item.publishedMs, now) ? "" : " hier"}
                </span>
                <a href={item.url} target="_blank" rel="noreferrer noopener">
                  {item.title}
                </a>
                <span className="today-muted">
                  {item.source}
                  {item.language !== "fr" ? (
                    <>
                      {" "}
                      <abbr title="Titre en anglais, tel que publié">
                        {item.language.toUpperCase()}
                      </abbr>
                    </>
                  ) : null}
                </span>
              </li>
            ))}
          </ul>
          {failing.length > 0 ? (
            <p
              className="today-foot"
              title={`Sources officielles et médias crypto, en usage interne : ${record.sources.map((s) => s.name).join(", ")}.\nTitres tels que publiés, liens vers les articles.\n${failing.map((s) => `${s.name} : ${s.error ?? "jamais lue"}`).join("\n")}`}
            >
              {failing.length} source{failing.length > 1 ? "s" : ""} indisponible
              {failing.length > 1 ? "s" : ""} : {failing.map((s) => s.name).join(", ")}
            </p>
          ) : null}
          {poll.error ? <p className="today-error">{blockError(poll.error)}</p> : null}
        </>
      )}
    </section>
  );
}
