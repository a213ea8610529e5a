// Answers of the service as the engine sends them, for the readers' and views' tests.

const summary = {
  entries: 2,
  trades: 2,
  withR: 2,
  withoutR: 0,
  wins: 1,
  losses: 1,
  breakeven: 0,
  winRatePct: 50,
  meanR: 0.5,
  totalR: 1,
  maxDrawdownR: 1,
  lowSample: true,
  threshold: 20,
  rNet: { count: 0, meanR: null, totalR: null },
};

export function summaryJson(change: Record<string, unknown> = {}) {
  return { ...summary, ...change };
}

export function templateJson() {
  return {
    id: "jt_0000000000000001",
    name: "Trade",
    archived: false,
    latestVersion: 1,
    starter: "trade",
    createdMs: 1,
    updatedMs: 1,
    latest: {
      templateId: "jt_0000000000000001",
      version: 1,
      name: "Trade",
      fields: [
        {
          id: "f00000001",
          label: "Actif",
          type: "text",
          role: "asset",
          required: false,
          archived: false,
          help: null,
          options: null,
          categoryId: null,
          formula: null,
        },
        {
          id: "f00000002",
          label: "R",
          type: "computed",
          role: null,
          required: false,
          archived: false,
          help: null,
          options: null,
          categoryId: null,
          formula: "r",
        },
      ],
      cardFields: ["f00000001", "f00000002"],
      isTrade: true,
      createdMs: 1,
      changeNote: null,
    },
  };
}

// biome-ignore lint/suspicious/noExplicitAny: tests spoil these answers field by field
export function overviewJson(): any {
  return {
    empty: false,
    templates: [templateJson()],
    categories: [],
    savedViews: [],
    settings: { autoEntries: { templateId: null, disabledStrategies: [] } },
    counts: { entries: 2, drafts: 0, trash: 0 },
    limits: {
      maxTemplates: 30,
      maxCategories: 30,
      maxSavedViews: 100,
      maxFields: 60,
      maxCardFields: 6,
      maxOptions: 50,
      maxCategoryValues: 100,
      maxTextChars: 200,
      maxLongtextChars: 20000,
      maxMultichoice: 20,
      maxImages: 10,
      maxAttachments: 20,
      maxTags: 20,
      maxTagChars: 40,
      maxSearchChars: 200,
      maxQueryLimit: 200,
      trashDays: 30,
      maxCaptureBytes: 8388608,
      maxCaptureSide: 8000,
    },
    starters: [
      {
        id: "trade",
        name: "Trade",
        description: "Un trade.",
        fields: [
          {
            label: "Actif",
            type: "text",
            role: "asset",
            formula: null,
            help: null,
            category: null,
          },
          {
            label: "Setup",
            type: "choice",
            role: null,
            formula: null,
            help: null,
            category: "Setups",
          },
        ],
      },
      {
        id: "weekly_review",
        name: "Revue de la semaine",
        description: "Chaque semaine.",
        fields: [],
      },
      { id: "idea", name: "Idée", description: "Une idée.", fields: [] },
    ],
    fieldTypes: [{ id: "text", label: "Texte court" }],
    roles: [{ id: "asset", label: "Actif", types: ["text"] }],
    formulas: [{ id: "r", label: "R" }],
    sources: [{ id: "manual", label: "saisie manuelle" }],
    colors: ["sun", "orange"],
    lowSampleThreshold: 20,
    hasKey: false,
  };
}

// biome-ignore lint/suspicious/noExplicitAny: tests spoil these answers field by field
export function listedEntryJson(change: Record<string, unknown> = {}): any {
  return {
    id: "je_0000000000000001",
    templateId: "jt_0000000000000001",
    templateVersion: 1,
    eventMs: 1709645400000,
    createdMs: 1709645400000,
    updatedMs: 1709645400000,
    status: "saved",
    deletedMs: null,
    source: "manual",
    values: { f00000001: "BTC" },
    computed: { r: 1.5, rNet: null, resultPct: 3, durationMs: null },
    tags: ["plan"],
    attachments: [],
    links: { strategy: null, importId: null, exchange: null, aiDecisionId: null, aiReason: null },
    modifiedAfterImport: false,
    templateName: "Trade",
    dayKey: "2024-03-05",
    title: "BTC · Achat",
    labels: {},
    ...change,
  };
}

export function queryResultJson(
  entries: unknown[] = [listedEntryJson()],
  total = entries.length,
): any {
  return {
    total,
    offset: 0,
    entries,
    summary: summaryJson(),
    scope: { entries: total, fromMs: null, toMs: null, labels: ["Vue chronologique"] },
  };
}
