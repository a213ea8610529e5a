import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EveryoneView } from "./EveryoneView";

// The "en file" marks of the full list, with the device's clock an hour off the service's.

const answers = new Map<string, unknown>();
vi.mock("../../foundation/service", () => {
  const answer = async (key: string) => {
    if (!answers.has(key)) throw new Error(`no answer for ${key}`);
    return structuredClone(answers.get(key));
  };
  return {
    apiClient: {
      getJson: (path: string) => answer(path),
      sendJson: (method: string, path: string) => answer(`${method} ${path}`),
    },
  };
});

const SERVICE = 1_797_800_000_000;
const LIST = "/api/traders/everyone?source=okx";
const READS = "/api/traders/everyone/reads?source=okx";
const ASK = "POST /api/traders/everyone/read";

const readOf = (at: number) => [at, 1, 2, 4, 0.1, 500, 200, 0.6];
const asked = (pending: number, askedAt: number | null, current: string | null = null) => ({
  pending,
  current,
  listing: false,
  askedAt,
});

function listJson(reads: Record<string, unknown>, queue = asked(0, null)) {
  return {
    source: "okx",
    sourceLabel: "OKX",
    day: new Date().toISOString().slice(0, 10),
    listedAt: SERVICE - 3_600_000,
    columns: ["pnl", "roi", "leadDays"],
    rows: [
      ["next0001", "Nord", 2000, 1, 100, 0.1, 200],
      ["drop0001", null, 1000, 0, -50, -0.05, 90],
    ],
    reads,
    asked: queue,
    disclaimer: "Simulé.",
  };
}

async function later(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const cellOf = (id: string) =>
  screen.getByText(id, { exact: false }).closest("tr")?.lastElementChild;

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  answers.clear();
  localStorage.clear();
});

describe("the full list's queue marks", () => {
  it.each([
    ["ahead", 3_600_000],
    ["behind", -3_600_000],
  ])("follow the service's instants with the device's clock an hour %s", async (_, skew) => {
    vi.useFakeTimers();
    vi.setSystemTime(SERVICE + skew);
    localStorage.setItem("tavro.trending.everyone.v1", JSON.stringify({ source: "okx" }));
    answers.set("/api/traders/names", { names: [] });
    answers.set(LIST, listJson({}));
    render(<EveryoneView wallet={{ capital: 1000, maxLeverage: 5 }} navigate={vi.fn()} />);
    await later(10);
    expect(screen.getByText(/2 traders affichés sur 2/)).toBeTruthy();

    // Asked: the mark holds the service's instant of the ask.
    answers.set(ASK, { asked: asked(1, SERVICE) });
    fireEvent.click(screen.getByRole("button", { name: "Lire Nord" }));
    await later(10);
    expect(cellOf("Nord")?.textContent).toBe("en file");

    // A read made before the ask (a screen's, racing it) leaves the trader queued.
    answers.set(READS, {
      reads: { next0001: readOf(SERVICE - 1000) },
      asked: asked(1, SERVICE, "next0001"),
    });
    await later(5000);
    expect(cellOf("Nord")?.textContent).toBe("lecture…");
    answers.set(READS, { reads: { next0001: readOf(SERVICE - 1000) }, asked: asked(1, SERVICE) });
    await later(5000);
    expect(cellOf("Nord")?.textContent).toBe("en file");

    // The read made for the ask clears it.
    answers.set(READS, {
      reads: { next0001: readOf(SERVICE + 2000) },
      asked: asked(1, SERVICE + 3000),
    });
    answers.set(ASK, { asked: asked(1, SERVICE + 3000) });
    fireEvent.click(screen.getByRole("button", { name: "Lire drop0001" }));
    await later(10);
    expect(cellOf("drop0001")?.textContent).toBe("en file");
    await later(5000);
    expect(cellOf("Nord")?.textContent).toMatch(/^lu le /);

    // The service dropped the other ask and has nothing pending: its mark goes too.
    answers.set(READS, {
      reads: { next0001: readOf(SERVICE + 2000) },
      asked: asked(0, SERVICE + 3000),
    });
    await later(5000);
    expect(screen.getByRole("button", { name: "Lire drop0001" })).toBeTruthy();
  });
});
