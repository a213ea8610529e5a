// Answers of the file import calls as the engine sends them, for the readers' and panel's tests.

export function limitsJson() {
  return {
    accept: [".csv", ".xlsx"],
    maxFileBytes: 1000,
    maxRows: 50000,
    maxColumns: 100,
    expiresAfterHours: 48,
    previewRows: 10,
    documents: { maxPages: 20, maxChars: 200000, maxRows: 500 },
  };
}

export function checkJson(change: Record<string, unknown> = {}) {
  return {
    rows: 2,
    ready: 1,
    skipped: 1,
    entries: [
      {
        row: 2,
        ready: true,
        eventMs: 1772717400000,
        title: "BTC",
        values: { f00000001: "BTC" },
        labels: {},
        newValues: [],
        tags: [],
        computed: { r: 2, rNet: null, resultPct: null, durationMs: null },
        problems: [],
      },
      {
        row: 3,
        ready: false,
        eventMs: null,
        title: "",
        values: {},
        labels: {},
        newValues: [],
        tags: [],
        computed: null,
        problems: [
          { row: 3, fieldId: null, column: "A", message: "« hier » n'est pas une date lisible." },
        ],
      },
    ],
    problems: [
      { row: 3, fieldId: null, column: "A", message: "« hier » n'est pas une date lisible." },
    ],
    problemCount: 1,
    newValues: [],
    timeZone: "Europe/Paris",
    ...change,
  };
}

export function fileJson(change: Record<string, unknown> = {}) {
  return {
    id: "jf_0000000000000001",
    name: "trades.csv",
    kind: "csv",
    source: { kind: "upload", strategyId: null, fileId: null },
    createdMs: 1772000000000,
    expiresMs: 1772172800000,
    document: null,
    sheets: [{ index: 0, name: "Feuille 1", rows: 3, columns: 2, tooLarge: false, cutColumns: 0 }],
    sheet: 0,
    headerRow: 1,
    rows: 2,
    columns: [
      { index: 0, letter: "A", header: "Date", samples: ["05/03/2026 14:30", "hier"] },
      { index: 1, letter: "B", header: "Actif", samples: ["BTC", "ETH"] },
    ],
    preview: [
      ["05/03/2026 14:30", "BTC"],
      ["hier", "ETH"],
    ],
    previewRows: [2, 3],
    templateId: "jt_0000000000000001",
    targets: [{ fieldId: "f00000001", label: "Actif", type: "text", role: "asset" }],
    suggested: {
      templateId: "jt_0000000000000001",
      mapping: { f00000001: { column: 1 } },
      eventColumn: 0,
      tagsColumn: null,
      source: "code",
    },
    plan: null,
    revision: 0,
    export: null,
    ...change,
  };
}

export function commitJson() {
  return {
    import: {
      id: "ji_0000000000000001",
      kind: "file",
      createdMs: 1772000000000,
      label: "trades.csv",
      entries: 1,
      undoable: true,
      undone: false,
    },
    created: 1,
    skipped: 1,
    problems: [
      { row: 3, fieldId: null, column: "A", message: "« hier » n'est pas une date lisible." },
    ],
    problemCount: 1,
    newValues: [],
  };
}
