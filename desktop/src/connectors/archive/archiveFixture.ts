// A status as the engine answers it, for the archive's tests.
export function statusBody(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  const stats = {
    blocks: 60,
    events: 300,
    fills: 300,
    unknownLines: 0,
    unknownEvents: 0,
    unreadable: 0,
    lineKeys: ["block_number", "block_time", "events", "local_time"],
  };
  return {
    bucket: "hl-mainnet-node-data",
    region: "ap-northeast-1",
    dataset: "node_fills_by_block",
    firstDay: "2026-01-01",
    keys: { state: "configured", source: null },
    prices: {
      transferUsdPerGb: 0.114,
      getUsdPer10k: 0.0037,
      listUsdPer1k: 0.0047,
      freeTransferGbPerMonth: 100,
      readOn: "2025-06-02",
    },
    catalogue: {
      listedAtMs: 1_777_766_400_000,
      months: [
        { month: "2026-05", days: 2, daysInMonth: 31, complete: false },
        { month: "2026-04", days: 30, daysInMonth: 30, complete: true },
      ],
    },
    plans: [
      {
        month: "2026-04",
        listedAtMs: 1_777_766_400_000,
        files: 718,
        hours: 720,
        missing: [4, 90],
        missingCount: 2,
        unplaced: [],
        unplacedCount: 0,
        totalBytes: 120_000_000,
        keptFiles: 1,
        keptBytes: 150_000,
        toReadBytes: 119_850_000,
        cost: { gigabytes: 0.11985, transferUsd: 0.0136629, requestsUsd: 0.0003, totalUsd: 0.0139 },
        firstFile: {
          key: "node_fills_by_block/hourly/20260401/0.jsonl",
          label: "le 01/04/2026, 0 h UTC",
          size: 150_000,
        },
      },
    ],
    samples: [
      {
        month: "2026-04",
        key: "node_fills_by_block/hourly/20260401/0.jsonl",
        day: "2026-04-01",
        hour: 0,
        size: 150_000,
        readAtMs: 1_777_766_400_000,
        stats,
        wallets: 40,
        coins: [
          ["BTC", 120],
          ["ETH", 80],
        ],
        readable: true,
        offsetMs: 420_000,
      },
    ],
    months: [],
    inProgress: [],
    checks: [],
    job: null,
    disk: { rawBytes: 150_000, storeBytes: 0 },
    check: { wallets: 50, minFills: 5, maxFills: 3000 },
    ...overrides,
  };
}
