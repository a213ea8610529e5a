import type { TraderSource } from "../traderRecords";

// The words of each source in the long-run and full lists and the platform sheet.

export type Platform = Exclude<TraderSource, "hyperliquid">;
export type Span = "account" | "published" | "closed";

export interface SourceWords {
  readonly label: string;
  readonly unit: string;
  readonly units: string;
  readonly leader: string;
  readonly leaders: string;
  readonly minHistory: number;
  readonly span: Span;
  /** Minutes of reading per trader in the batch help. */
  readonly minutesPerRead: number;
  readonly valueLabel: string;
  readonly valueHelp: string;
}

export interface PlatformWords extends SourceWords {
  readonly daysRead: number;
  readonly buttonTitle: string;
  readonly listPending: string;
  readonly listRead: string;
  readonly spanText: string;
  readonly screenTitle: string;
  readonly screenList: string;
  readonly screenReads: string;
  readonly pending: string;
  readonly pace: string;
  readonly start: string;
  readonly traderHelp: string;
  readonly pnlLabel: string;
  readonly help: {
    readonly regularity: string;
    readonly drawdown: string;
    readonly currentDrawdown: string;
    readonly underwater: string;
    readonly pnl: string;
    readonly history: string;
  };
  readonly idLabel: string;
  readonly sheetSource: string;
  readonly sheetHelp: string;
  readonly sheetLoading: string;
  readonly sheetScreenNote: string;
  readonly noCopy: string;
}

const BITGET_NO_MONEY =
  "Non calculé : Bitget ne publie pas l'argent derrière le PnL de ses traders.";
const noCopy = (who: string) =>
  `Ni backtest fantôme ni copie en direct ${who} pour l'instant : ils lisent les exécutions publiques d'Hyperliquid. Tavro ne copie personne depuis cet onglet.`;

export const HYPERLIQUID_WORDS: SourceWords = {
  label: "Hyperliquid",
  unit: "compte",
  units: "comptes",
  leader: "compte",
  leaders: "comptes",
  minHistory: 180,
  span: "account",
  minutesPerRead: 2,
  valueLabel: "Compte",
  valueHelp: "Valeur du compte entier dans la capture du classement d'Hyperliquid.",
};

export const PLATFORM_WORDS: Record<Platform, PlatformWords> = {
  okx: {
    label: "OKX",
    unit: "trader",
    units: "traders",
    leader: "trader leader",
    leaders: "traders leaders",
    daysRead: 365,
    minHistory: 180,
    span: "published",
    minutesPerRead: 0.5,
    valueLabel: "Copié par",
    valueHelp: "L'argent qui copie ce trader leader, selon la liste publique d'OKX.",
    buttonTitle: "Les traders leaders d'OKX, par son API publique officielle, sans clé.",
    listPending: "sa liste de traders leaders sera lue au premier crible",
    listRead: "liste des traders leaders lue le",
    spanText:
      "Chaque mesure porte sur les 365 derniers jours au plus, d'après le PnL quotidien qu'OKX publie : une API officielle, lue sans clé.",
    screenTitle: "Crible des traders leaders d'OKX",
    screenList: "Lecture de la liste publique des traders leaders d'OKX",
    screenReads:
      "Lecture du PnL quotidien de chaque trader sur un an, calculs par le code, sans IA",
    pending: "Les traders leaders d'OKX à passer au crible, sur l'année qu'OKX publie.",
    pace: "Une requête pour la liste, puis une par trader, une toutes les demi-secondes au plus : quelques minutes. Les lignes apparaissent au fil de la lecture.",
    start: "Passer les traders d'OKX au crible",
    traderHelp: "Le nom du trader leader sur OKX, et son code.",
    pnlLabel: "PnL sur la période",
    help: {
      regularity:
        "Blocs de 30 jours comptés à rebours depuis la lecture, sur l'année qu'OKX publie : ceux où son PnL a monté de plus d'un point de base du montant investi. Un mois plat compte, sans être positif.",
      drawdown:
        "La plus forte baisse de son rendement, d'un sommet au creux suivant, sur l'année qu'OKX publie, à un point par jour.",
      currentDrawdown: "Où son rendement en est aujourd'hui sous son plus haut.",
      underwater:
        "La plus longue période passée sous un sommet de son rendement, la période en cours comprise.",
      pnl: "Son PnL de trader leader en contrats perpétuels, sur les 365 derniers jours au plus, selon OKX.",
      history: "Jours d'activité dans l'année qu'OKX publie, au plus 365.",
    },
    idLabel: "Code OKX",
    sheetSource: "Liste publique des traders leaders d'OKX",
    sheetHelp:
      "Les 365 derniers jours au plus de ce trader leader, d'après le PnL quotidien qu'OKX publie ; chaque mesure se lit seule, aucune ne note le trader.",
    sheetLoading: "Lecture du PnL quotidien de ce trader sur OKX…",
    sheetScreenNote: "sa courbe est en cours de lecture sur OKX.",
    noCopy: noCopy("pour un trader d'OKX"),
  },
  binance: {
    label: "Binance",
    unit: "portefeuille",
    units: "portefeuilles",
    leader: "portefeuille public",
    leaders: "portefeuilles publics",
    daysRead: 365,
    minHistory: 180,
    span: "published",
    minutesPerRead: 1,
    valueLabel: "Copié par",
    valueHelp: "L'argent qui copie ce portefeuille, selon la liste publique de Binance.",
    buttonTitle:
      "Les portefeuilles publics du copy trading de Binance, par les requêtes publiques de son site, sans clé.",
    listPending: "sa liste de portefeuilles publics sera lue au premier crible",
    listRead: "liste des portefeuilles publics au PnL positif sur un an lue le",
    spanText:
      "Chaque mesure porte sur les 365 derniers jours au plus, d'après le PnL quotidien que Binance publie, positions ouvertes comprises : les requêtes publiques de son site, lues sans clé.",
    screenTitle: "Crible des portefeuilles de Binance",
    screenList: "Lecture de la liste publique des portefeuilles de Binance",
    screenReads:
      "Lecture du PnL quotidien de chaque portefeuille sur un an, calculs par le code, sans IA",
    pending: "Les portefeuilles publics de Binance au PnL positif sur un an, à passer au crible.",
    pace: "Une requête par page de la liste, puis une par portefeuille, une par seconde au plus : une heure environ pour 3 700 portefeuilles. Les lignes apparaissent au fil de la lecture.",
    start: "Passer les portefeuilles de Binance au crible",
    traderHelp: "Le nom du portefeuille sur Binance, et son identifiant.",
    pnlLabel: "PnL sur la période",
    help: {
      regularity:
        "Blocs de 30 jours comptés à rebours depuis la lecture, sur l'année que Binance publie : ceux où son PnL a monté de plus d'un point de base du montant sur lequel Binance calcule son rendement. Un mois plat compte, sans être positif.",
      drawdown:
        "La plus forte baisse de son rendement, d'un sommet au creux suivant, sur l'année que Binance publie, à un point par jour, positions ouvertes comprises.",
      currentDrawdown: "Où son rendement en est aujourd'hui sous son plus haut.",
      underwater:
        "La plus longue période passée sous un sommet de son rendement, la période en cours comprise.",
      pnl: "Son PnL sur les 365 derniers jours au plus, positions ouvertes comprises, selon Binance.",
      history: "Jours d'activité dans l'année que Binance publie, au plus 365.",
    },
    idLabel: "Portefeuille Binance",
    sheetSource: "Liste publique des portefeuilles de Binance",
    sheetHelp:
      "Les 365 derniers jours au plus de ce portefeuille, d'après le PnL quotidien que Binance publie, positions ouvertes comprises ; chaque mesure se lit seule, aucune ne note le trader.",
    sheetLoading: "Lecture du PnL quotidien de ce portefeuille sur Binance…",
    sheetScreenNote: "sa courbe est en cours de lecture sur Binance.",
    noCopy: noCopy("pour un portefeuille de Binance"),
  },
  bitget: {
    label: "Bitget",
    unit: "trader",
    units: "traders",
    leader: "trader élite",
    leaders: "traders élite",
    daysRead: 180,
    minHistory: 150,
    span: "closed",
    minutesPerRead: 1,
    valueLabel: "Copié par",
    valueHelp: "L'argent qui copie ce trader, selon la liste publique de Bitget.",
    buttonTitle:
      "Les traders élite du copy trading de Bitget, par les requêtes publiques de son site, sans clé. Son PnL ne compte que les positions clôturées.",
    listPending: "sa liste de traders élite sera lue au premier crible",
    listRead: "liste des traders élite au PnL positif sur 180 jours lue le",
    spanText:
      "Chaque mesure porte sur les 180 derniers jours au plus, d'après le PnL que Bitget publie, celui des positions clôturées : une perte encore ouverte n'y paraît pas, et sans l'argent derrière ce PnL, aucun drawdown n'est calculé.",
    screenTitle: "Crible des traders élite de Bitget",
    screenList: "Lecture de la liste publique des traders élite de Bitget",
    screenReads: "Lecture du PnL de chaque trader sur 180 jours, calculs par le code, sans IA",
    pending: "Les traders élite de Bitget au PnL positif sur 180 jours, à passer au crible.",
    pace: "Une requête par page de la liste, puis une par trader, une par seconde au plus : une quinzaine de minutes pour 700 traders environ. Les lignes apparaissent au fil de la lecture.",
    start: "Passer les traders de Bitget au crible",
    traderHelp: "Le nom du trader élite sur Bitget, et son identifiant.",
    pnlLabel: "PnL clôturé",
    help: {
      regularity:
        "Blocs de 30 jours comptés à rebours depuis la lecture, sur les 180 jours que Bitget publie : ceux où son PnL, celui des positions clôturées, a monté de plus de 1 $. Un mois plat compte, sans être positif.",
      drawdown: BITGET_NO_MONEY,
      currentDrawdown: BITGET_NO_MONEY,
      underwater: BITGET_NO_MONEY,
      pnl: "Son PnL des positions clôturées sur les 180 derniers jours au plus, selon Bitget.",
      history: "Jours d'activité dans les 180 jours que Bitget publie.",
    },
    idLabel: "Identifiant Bitget",
    sheetSource: "Liste publique des traders élite de Bitget",
    sheetHelp:
      "Les 180 derniers jours au plus de ce trader, d'après le PnL que Bitget publie, celui des positions clôturées ; chaque mesure se lit seule, aucune ne note le trader.",
    sheetLoading: "Lecture du PnL de ce trader sur Bitget…",
    sheetScreenNote: "sa courbe est en cours de lecture sur Bitget.",
    noCopy: noCopy("pour un trader de Bitget"),
  },
};

export function wordsOf(source: TraderSource): SourceWords {
  return source === "hyperliquid" ? HYPERLIQUID_WORDS : PLATFORM_WORDS[source];
}

export function platformWords(source: TraderSource): PlatformWords | null {
  return source === "hyperliquid" ? null : PLATFORM_WORDS[source];
}

export const BYBIT_HELP =
  "Son site refuse toute lecture hors d'un navigateur (HTTP 403, relevé du 2026-10-23) : rien n'est contourné.";

/** "1 trader", "2 traders", in the French grouping. */
export function counted(n: number, unit: string, units = `${unit}s`): string {
  return `${n.toLocaleString("fr-FR")} ${n > 1 ? units : unit}`;
}
