import { useEffect, useState } from "react";
import { useAccount } from "../account";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import type { HomeBlockId } from "../foundation/homeLayout";
import { DEFAULT_HOME_LAYOUT, isDefaultHomeLayout, visibleBlocks } from "../foundation/homeLayout";
import { usePreferences } from "../foundation/preferences";
import { isPhoneShell } from "../kit/phoneShell";
import { AgendaBlock } from "./AgendaBlock";
import { MarketBlock } from "./MarketBlock";
import { NewsBlock } from "./NewsBlock";
import { parisHour, parisLongDay } from "./parisTime";
import { SummaryBlock } from "./SummaryBlock";
import { WatchlistBlock } from "./WatchlistBlock";
import "./today.css";

/** "Bonsoir" from 18:00 to 04:59 Paris time, else "Bonjour". */
export function greeting(now: number): string {
  const hour = parisHour(now);
  return hour >= 18 || hour < 5 ? "Bonsoir" : "Bonjour";
}

function useMinute(): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

function Block({ id, phone }: { id: HomeBlockId; phone: boolean }) {
  switch (id) {
    case "watchlist":
      return <WatchlistBlock compact={!phone} />;
    case "summary":
      return <SummaryBlock />;
    case "agenda":
      return <AgendaBlock limited={!phone} />;
    case "market":
      return <MarketBlock wide={!phone} />;
    case "news":
      return <NewsBlock />;
  }
}

export default function TodayModule(_props: ModuleProps) {
  const prefs = usePreferences();
  const account = useAccount();
  const now = useMinute();
  const phone = isPhoneShell();
  const accountName =
    account.status === "signed-in" ? ((account.user.name ?? "").trim().split(/\s+/)[0] ?? "") : "";
  const name = prefs.name ?? accountName;
  const layout = prefs.home ?? DEFAULT_HOME_LAYOUT;
  const blocks = visibleBlocks(layout);
  const day = parisLongDay(now);
  const top = blocks.filter((b) => b === "watchlist" || b === "summary" || b === "agenda");
  const bottom = blocks.filter((b) => b === "market" || b === "news");
  return (
    <div className="today-page">
      <header className="today-head">
        <p className="today-date">{day.charAt(0).toUpperCase() + day.slice(1)}</p>
        <h1>
          {greeting(now)}
          {name ? ` ${name}` : ""}
        </h1>
      </header>
      {phone && isDefaultHomeLayout(layout) ? (
        <div className="today-phone">
          <Block id="watchlist" phone />
          <div className="today-columns">
            <div>
              <Block id="summary" phone />
              <Block id="news" phone />
            </div>
            <div className="today-side">
              <Block id="agenda" phone />
              <Block id="market" phone />
            </div>
          </div>
        </div>
      ) : phone ? (
        <div className="today-stack">
          {blocks.map((b) => (
            <Block key={b} id={b} phone />
          ))}
        </div>
      ) : (
        <>
          <div className="today-top">
            {top.map((b) => (
              <Block key={b} id={b} phone={false} />
            ))}
          </div>
          <div className="today-bottom">
            {bottom.map((b) => (
              <Block key={b} id={b} phone={false} />
            ))}
          </div>
        </>
      )}
      <p className="today-disclaimer">Information générale, pas un conseil en investissement.</p>
    </div>
  );
}
