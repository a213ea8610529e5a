import { compactDollars, signedPercentage } from "../../kit/formats/numberFormats";
import { dateText, days, drawdown } from "../traderFormats";
import type { TraderSource } from "../traderRecords";

// The figures each platform publishes in its full list, with their labels, formats and helps.

type Format = "signedDollars" | "dollars" | "signedPercent" | "drawdown" | "days" | "date";
export interface PublishedColumn {
  readonly key: string;
  readonly label: string;
  readonly format: Format;
  readonly help: string;
}

const COLUMNS: Record<TraderSource, readonly PublishedColumn[]> = {
  hyperliquid: [
    {
      key: "pnlWeek",
      label: "PnL 7 j",
      format: "signedDollars",
      help: "PnL sur 7 jours, au classement d'Hyperliquid.",
    },
    {
      key: "pnlMonth",
      label: "PnL 30 j",
      format: "signedDollars",
      help: "PnL sur 30 jours, au classement d'Hyperliquid.",
    },
    {
      key: "roiMonth",
      label: "ROI 30 j",
      format: "signedPercent",
      help: "Rendement sur 30 jours, tel qu'Hyperliquid le calcule pour son classement.",
    },
    {
      key: "volumeMonth",
      label: "Volume 30 j",
      format: "dollars",
      help: "Volume échangé sur 30 jours, au classement d'Hyperliquid.",
    },
    {
      key: "pnlAllTime",
      label: "PnL depuis l'ouverture",
      format: "signedDollars",
      help: "PnL du compte entier depuis son ouverture, au classement d'Hyperliquid.",
    },
    {
      key: "roiAllTime",
      label: "ROI depuis l'ouverture",
      format: "signedPercent",
      help: "Rendement depuis l'ouverture, tel qu'Hyperliquid le calcule pour son classement.",
    },
  ],
  okx: [
    {
      key: "pnl",
      label: "PnL",
      format: "signedDollars",
      help: "Son PnL depuis qu'il mène, selon OKX.",
    },
    {
      key: "roi",
      label: "ROI",
      format: "signedPercent",
      help: "Son rendement depuis qu'il mène, selon OKX.",
    },
    {
      key: "leadDays",
      label: "Mène depuis",
      format: "days",
      help: "Jours depuis qu'il mène, sur OKX.",
    },
  ],
  binance: [
    {
      key: "pnl",
      label: "PnL 1 an",
      format: "signedDollars",
      help: "Son PnL sur 365 jours, positions ouvertes comprises, selon Binance.",
    },
    {
      key: "roi",
      label: "ROI 1 an",
      format: "signedPercent",
      help: "Son rendement sur 365 jours, selon Binance.",
    },
    {
      key: "mdd",
      label: "Drawdown max 1 an",
      format: "drawdown",
      help: "Le drawdown maximal que Binance publie pour ce portefeuille, sur 365 jours.",
    },
    {
      key: "start",
      label: "Ouvert le",
      format: "date",
      help: "Le jour où ce portefeuille a ouvert, selon Binance.",
    },
  ],
  bitget: [
    {
      key: "pnl",
      label: "PnL 180 j",
      format: "signedDollars",
      help: "Son PnL des positions clôturées sur 180 jours, selon Bitget.",
    },
    {
      key: "roi",
      label: "ROI 180 j",
      format: "signedPercent",
      help: "Son rendement sur 180 jours, tel que Bitget le publie.",
    },
    {
      key: "mdd",
      label: "Drawdown max 180 j",
      format: "drawdown",
      help: "Le drawdown maximal que Bitget publie pour ce trader, sur 180 jours.",
    },
  ],
};

/** The columns of the list, in the list's own order; a key the interface does not know shows as is. */
export function publishedColumns(source: TraderSource, keys: readonly string[]): PublishedColumn[] {
  return keys.map(
    (key) =>
      COLUMNS[source].find((c) => c.key === key) ?? {
        key,
        label: key,
        format: "signedDollars",
        help: "",
      },
  );
}

export function formatFigure(format: Format, v: number): string {
  switch (format) {
    case "signedDollars":
      return compactDollars(v, true);
    case "dollars":
      return compactDollars(v);
    case "signedPercent":
      return signedPercentage(v);
    case "drawdown":
      return drawdown(v);
    case "days":
      return days(v);
    case "date":
      return dateText(v);
  }
}

export const UNPUBLISHED = "Non publié par la plateforme pour ce trader.";
