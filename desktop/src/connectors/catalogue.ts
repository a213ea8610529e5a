// Every platform Tavro knows, in display order, with how it can be linked. Client data: the
// service only answers for the demo flows of the available ones.

export type PlatformState = "available" | "coming";

export interface KeyField {
  readonly name: string;
  readonly label: string;
}

export interface Connection {
  readonly state: PlatformState;
  readonly rightsUnread: boolean;
  readonly note: string;
  readonly oneClick: { readonly programme: string } | null;
  readonly apiKey: {
    readonly fields: readonly KeyField[];
    readonly steps: readonly string[];
  } | null;
  readonly other: { readonly label: string; readonly text: string } | null;
}

export interface Platform {
  readonly id: string;
  readonly name: string;
}

export const PLATFORMS: readonly Platform[] = [
  ["zivav", "ZivaV"],
  ["metatrader", "MetaTrader"],
  ["okx", "OKX"],
  ["binance", "Binance"],
  ["bybit", "Bybit"],
  ["mexc", "MEXC"],
  ["bingx", "BingX"],
  ["kucoin", "KuCoin"],
  ["gate", "Gate"],
  ["bitget", "Bitget"],
  ["htx", "HTX"],
  ["blofin", "BloFin"],
  ["deribit", "Deribit"],
  ["bitfinex", "Bitfinex"],
  ["aster", "Aster"],
  ["bitvavo", "Bitvavo"],
  ["hashkey-global", "HashKey Global"],
  ["weex", "WEEX"],
  ["woo-x", "WOO X"],
  ["kraken", "Kraken"],
  ["coinbase", "Coinbase"],
  ["webull", "Webull"],
  ["moomoo", "moomoo"],
  ["tradingview", "TradingView"],
  ["etoro", "eToro"],
  ["interactive-brokers", "Interactive Brokers"],
  ["robinhood", "Robinhood"],
].map(([id, name]) => ({ id: id as string, name: name as string }));

const f = (name: string, label: string): KeyField => ({ name, label });
const STANDARD = [f("apiKey", "Clé API"), f("secretKey", "Clé secrète")];
const PASSPHRASE = [...STANDARD, f("passphrase", "Phrase secrète")];
const RIGHTS = "Droits : lecture et trading. Jamais le retrait : Tavro refuserait la clé.";

// The web addresses the steps name: our settings.
const SITES = {
  okx: "okx.com",
  binanceDemo: "demo.binance.com",
  bybit: "bybit.com",
  bingxDemo: "open-api-vst.bingx.com",
  kucoin: "kucoin.com",
  gate: "gate.com",
  bitget: "bitget.com",
  blofinDemo: "demo-trading-openapi.blofin.com",
  deribitTest: "test.deribit.com",
  hashkeySupport: "api-support@hashkey.com",
  hashkeySandbox: "sandbox.hashkey.com",
  wooStaging: "api.staging.woo.org",
};

type Entry = Partial<Connection> & { state: PlatformState; note: string };

const CATALOGUE: Record<string, Entry> = {
  okx: {
    state: "available",
    note: "Le compte démo d'OKX se branche dès maintenant, par sa clé API ; l'argent réel reste verrouillé.",
    oneClick: { programme: "son programme « Fast API »" },
    apiKey: {
      fields: PASSPHRASE,
      steps: [
        `Sur ${SITES.okx}, passe en démo : Trade, puis Demo Trading.`,
        "Dans ses réglages, le compte en mode marge (pas « Simple ») et les positions en mode net, un seul sens par marché.",
        "Icône du profil, Demo Trading API, puis « Créer une clé API V5 pour la démo ».",
        "Droits : Lecture et Trading. Jamais Retrait : Tavro refuserait la clé.",
        "Adresse IP : celle de Tavro, ci-dessous, et elle seule.",
        "Note la phrase secrète que tu choisis : OKX ne la change pas.",
      ],
    },
  },
  metatrader: {
    state: "coming",
    note: "MetaTrader est le terminal d'un courtier, pas une plateforme : il faudrait un courtier, et Windows sur le serveur.",
    other: {
      label: "Son terminal",
      text: "L'identifiant et le mot de passe d'un compte démo, chez un courtier qui sert MetaTrader 5, son terminal ouvert à côté.",
    },
  },
  binance: {
    state: "available",
    rightsUnread: true,
    note: `La démo des futures de Binance (${SITES.binanceDemo}) se branche dès maintenant, par sa clé API : un compte d'argent fictif, à part du réel. Binance ne sert plus les résidents français depuis le 2026-07-01, selon des sites d'avis, à confirmer par une source officielle : Tavro n'y branche que la démo, jamais l'argent réel.`,
    apiKey: {
      fields: STANDARD,
      steps: [
        `Sur ${SITES.binanceDemo}, la démo de Binance, un compte à part en argent fictif, ouvre la gestion des API.`,
        "Crée une clé générée par le système (HMAC) : une clé de la démo, qui n'ouvre rien d'autre.",
        "Droits : la lecture et les futures, pour trader. Jamais le retrait.",
        "Accès restreint aux adresses IP de confiance : celle de Tavro, ci-dessous, et elle seule.",
        "Dans les préférences des futures de la démo, garde le mode unidirectionnel (« One-way Mode ») ; sinon, Tavro refuse le compte.",
      ],
    },
  },
  bybit: {
    state: "available",
    note: `La démo de Bybit (Demo Trading) se branche dès maintenant, par sa clé API : un compte d'argent fictif, à part du réel. ${SITES.bybit} est sur la liste noire de l'AMF : Tavro n'y branche que la démo, jamais l'argent réel.`,
    oneClick: { programme: "son programme « API Broker »" },
    apiKey: {
      fields: STANDARD,
      steps: [
        `Sur ${SITES.bybit}, avec ton compte, passe en Demo Trading : un compte à part, en argent fictif.`,
        "Toujours en démo, icône du profil, API, puis « Créer une clé » générée par le système : une clé de la démo, pas du testnet.",
        "Droits : lecture et écriture, pour les contrats (ordres et positions). Jamais le retrait : Tavro refuserait la clé.",
        "Adresse IP : celle de Tavro, ci-dessous, et elle seule ; sans elle, Tavro refuse la clé.",
        "Dans les réglages des contrats de la démo, garde le mode unidirectionnel (« One-Way »), un seul sens par contrat.",
      ],
    },
  },
  mexc: {
    state: "coming",
    note: "Sur la liste noire de l'AMF, et sans démo que le code puisse joindre.",
    apiKey: { fields: [f("accessKey", "Access Key"), f("secretKey", "Clé secrète")], steps: [] },
  },
  bingx: {
    state: "coming",
    note: "Sa démo, en monnaie fictive (VST), est joignable par le code ; son branchement reste à construire.",
    apiKey: {
      fields: STANDARD,
      steps: [`Sa démo se tient en VST, sa monnaie fictive, sur ${SITES.bingxDemo}.`, RIGHTS],
    },
  },
  kucoin: {
    state: "coming",
    note: `${SITES.kucoin} est sur la liste noire de l'AMF ; KuCoin EU reste à vérifier.`,
    apiKey: { fields: PASSPHRASE, steps: [] },
  },
  gate: {
    state: "available",
    rightsUnread: true,
    note: "Le testnet des futures de Gate se branche dès maintenant, par sa clé API : des clés à part du réel, sans argent réel. Gate n'offre que la clé API pour trader.",
    apiKey: {
      fields: STANDARD,
      steps: [
        `Sur ${SITES.gate}, avec ton compte, ouvre les clés API v4, onglet « Futures TestNet APIKeys » : les clés du testnet, à part du réel.`,
        "Crée une clé pour les futures, en lecture et écriture.",
        "Liste blanche d'adresses IP : celle de Tavro, ci-dessous, et elle seule.",
        "Sur le testnet, garde les positions en mode simple, un seul sens par contrat.",
      ],
    },
  },
  bitget: {
    state: "available",
    rightsUnread: true,
    note: `La démo de Bitget (Demo Trading) se branche dès maintenant, par sa clé API : un compte d'argent fictif, à part du réel. ${SITES.bitget} est sur la liste noire de l'AMF depuis le 2023-11-07 : Tavro n'y branche que la démo, jamais l'argent réel.`,
    apiKey: {
      fields: PASSPHRASE,
      steps: [
        `Sur ${SITES.bitget}, avec ton compte vérifié (Bitget le demande), passe en mode démo (« Demo Trading ») : un compte à part, en argent fictif.`,
        "Toujours en mode démo, ouvre le centre personnel, puis la gestion des clés API, et crée une clé de la démo (« Demo API Key »).",
        "Choisis une phrase secrète de 8 caractères au moins : Tavro la demande avec la clé.",
        "Droits : lecture et écriture des contrats à terme (ordres et positions). Jamais le retrait.",
        "Liste blanche d'adresses IP : celle de Tavro, ci-dessous, et elle seule.",
        "Dans les réglages des contrats de la démo, garde le mode unidirectionnel (« one-way mode ») ; sinon, Tavro refuse le compte.",
      ],
    },
  },
  htx: {
    state: "coming",
    note: "Pas de démo que le code puisse joindre.",
    apiKey: { fields: [f("accessKey", "Access Key"), f("secretKey", "Clé secrète")], steps: [] },
  },
  blofin: {
    state: "coming",
    note: "Sur la liste noire de l'AMF.",
    apiKey: {
      fields: PASSPHRASE,
      steps: [`Sa démo a sa propre adresse, ${SITES.blofinDemo}.`, RIGHTS],
    },
  },
  deribit: {
    state: "available",
    note: "Le testnet de Deribit se branche dès maintenant, par sa clé API : un compte de test, à part du réel, sans argent réel.",
    oneClick: { programme: "son « Registered Partner Model »" },
    apiKey: {
      fields: [f("clientId", "Client ID"), f("clientSecret", "Client Secret")],
      steps: [
        `Sur ${SITES.deribitTest}, ouvre un compte de test : il est à part du réel, avec ses propres clés.`,
        "Account, puis API : crée une clé.",
        "Droits : Account en lecture, Trade en lecture et écriture, Wallet sans droit. Jamais Wallet ni Account en écriture : Tavro refuserait la clé.",
        "Liste blanche d'adresses IP : celle de Tavro, ci-dessous, et elle seule.",
        "Copie le Client Secret tout de suite : Deribit ne le montre qu'une fois.",
      ],
    },
  },
  bitfinex: {
    state: "coming",
    note: "Sa démo ne simule que des paires de test, pas les vrais marchés.",
    apiKey: { fields: STANDARD, steps: [] },
  },
  aster: {
    state: "coming",
    note: "Dans une mise en garde de l'AMF, et sans testnet officiel de son API.",
    apiKey: { fields: STANDARD, steps: [] },
  },
  bitvavo: {
    state: "coming",
    note: "Pas de démo par son API, sauf FIX sur demande, et du comptant seulement.",
    apiKey: { fields: STANDARD, steps: [] },
  },
  "hashkey-global": {
    state: "available",
    rightsUnread: true,
    note: "Le bac à sable de HashKey Global se branche dès maintenant, par sa clé API : un compte à part du réel, sans argent réel, que HashKey ouvre sur demande.",
    apiKey: {
      fields: STANDARD,
      steps: [
        `Demande un compte du bac à sable à HashKey, par e-mail à ${SITES.hashkeySupport} : il est à part du réel.`,
        `Sur ${SITES.hashkeySandbox}, réglages, gestion des API : crée une clé en lecture et écriture.`,
        "Adresse IP : celle de Tavro, ci-dessous, et elle seule.",
      ],
    },
  },
  weex: {
    state: "coming",
    note: "Sa démo n'existe que dans son interface : rien que le code puisse joindre.",
    apiKey: { fields: PASSPHRASE, steps: [] },
  },
  "woo-x": {
    state: "coming",
    note: "Son environnement de test est joignable par le code ; son branchement reste à construire.",
    apiKey: {
      fields: STANDARD,
      steps: [
        `Sa démo est son environnement de staging, ${SITES.wooStaging}, à part de la production.`,
        RIGHTS,
      ],
    },
  },
  kraken: {
    state: "coming",
    note: "Sa démo des futures a fermé le 14 juillet 2026 ; son environnement de test ne s'ouvre que sur demande à son équipe API : sa connexion viendra quand Tavro y aura accès.",
    oneClick: { programme: "« Kraken Connect »" },
    apiKey: { fields: [f("apiKey", "Clé API"), f("privateKey", "Clé privée")], steps: [] },
  },
  coinbase: {
    state: "coming",
    note: "Son bac à sable est figé, sans moteur d'ordres : pas de démo.",
    oneClick: { programme: "son programme OAuth" },
    apiKey: { fields: [f("keyName", "Nom de la clé"), f("privateKey", "Clé privée")], steps: [] },
  },
  webull: {
    state: "coming",
    note: "Son bac à sable est joignable par le code ; son ouverture en Europe reste à vérifier.",
    apiKey: {
      fields: [f("appKey", "App Key"), f("appSecret", "App Secret")],
      steps: [
        "Les clés de ton application OpenAPI de Webull, pour son bac à sable « PaperTrade », isolé de la production.",
      ],
    },
  },
  moomoo: {
    state: "coming",
    note: "moomoo n'est pas ouverte en Europe.",
    other: { label: "Sa passerelle", text: "Sa passerelle OpenD, lancée à côté, en simulation." },
  },
  tradingview: {
    state: "coming",
    note: "TradingView n'exécute aucun ordre : ses alertes n'envoient qu'un signal.",
    other: {
      label: "Sa méthode",
      text: "Aucune : TradingView n'a pas d'API d'ordres pour un particulier.",
    },
  },
  etoro: {
    state: "coming",
    note: "Son API a une démo, la même API que le réel ; son branchement reste à construire.",
    apiKey: {
      fields: [f("apiKey", "Clé d'API publique"), f("userKey", "Clé utilisateur")],
      steps: [
        "Une clé de son API publique pour sa démo : eToro en donne une par environnement, démo ou réel.",
      ],
    },
  },
  "interactive-brokers": {
    state: "coming",
    note: "Son compte paper passe par une passerelle à faire tourner ; son branchement reste à construire.",
    oneClick: { programme: "son OAuth pour les logiciels tiers" },
    other: {
      label: "Sa passerelle",
      text: "Son compte paper, avec ses propres identifiants, par sa Client Portal Gateway, un programme Java qui tourne à côté.",
    },
  },
  robinhood: {
    state: "coming",
    note: "Son API crypto est réservée aux États-Unis ; en Europe, tout passe par son application.",
    other: { label: "Sa méthode", text: "Aucune en Europe." },
  },
};

/** A platform's connection record; one the catalogue does not list reads as not yet surveyed. */
export function connectionOf(id: string): Connection {
  const entry = CATALOGUE[id];
  if (!entry) {
    return {
      state: "coming",
      rightsUnread: false,
      note: "Cette plateforme n'est pas encore relevée.",
      oneClick: null,
      apiKey: null,
      other: { label: "Sa méthode", text: "À relever." },
    };
  }
  return { rightsUnread: false, oneClick: null, apiKey: null, other: null, ...entry };
}

export type Method = "oneClick" | "apiKey" | "other";

/** The methods present, in order, and the one shown first. */
export function methodsOf(c: Connection): { methods: Method[]; first: Method | null } {
  const methods: Method[] = [];
  if (c.oneClick) methods.push("oneClick");
  if (c.apiKey) methods.push("apiKey");
  if (c.other) methods.push("other");
  const first = c.state === "available" && c.apiKey ? "apiKey" : (methods[0] ?? null);
  return { methods, first };
}

/** "de Binance", "d'OKX": elision before a vowel or y, any case. */
export function ofName(name: string): string {
  return /^[aeiouyàâéèêëîïôûù]/iu.test(name) ? `d'${name}` : `de ${name}`;
}
