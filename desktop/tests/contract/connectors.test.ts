import { beforeAll, describe, expect, it } from "vitest";
import { demoCalls } from "../../src/connectors/demoCalls";
import { type ExecutionCalls, executionCalls } from "../../src/connectors/executionCalls";
import type { ApiClient } from "../../src/foundation/apiClient";
import { failure, signedInClient } from "./engine";

// The connectors' readers over the engine's real answers: status, account, order results, the
// stop report, the journal, and the demo platforms' calls.

let client: ApiClient;
let calls: ExecutionCalls;

beforeAll(async () => {
  client = await signedInClient("connectors", "empty");
  calls = executionCalls(client);
});

describe("execution", () => {
  it("reads the status, the account, orders, closes, the stop and the journal", async () => {
    const status = await calls.status();
    expect(status.realExecution.enabled).toBe(false);
    expect(status.connectors.map((c) => [c.id, c.state])).toEqual([
      ["zivav", "locked"],
      ["simulator", "disconnected"],
    ]);
    const on = await calls.connect();
    expect(on.connectors[1]?.toolsCheck?.ok).toBe(true);
    expect(on.connectors[1]?.tools.length).toBeGreaterThan(0);

    const saved = await calls.saveLimits({
      ...status.limits,
      requireStopLoss: false,
      maxLeverage: 4,
    });
    expect(saved.limits.maxLeverage).toBe(4);
    const refusal = await failure(calls.saveLimits({ ...status.limits, maxLeverage: 99 }));
    expect(refusal.status).toBe(422);

    const placed = await calls.placeOrder({
      connector: "simulator",
      market: "BTC",
      side: "short",
      quantity: "0.002",
      leverage: 2,
      orderType: "market",
    });
    expect(placed.kind === "answer" && placed.result.status).toBe("confirmed");
    const account = await calls.account();
    expect(account.positions[0]?.side).toBe("short");
    expect(account.prices.BTC).toMatch(/^\d+(\.\d+)?$/);

    await calls.setFaults({ loseNextResponse: true });
    const lost = await calls.placeOrder({
      connector: "simulator",
      market: "BTC",
      side: "short",
      quantity: "0.001",
      leverage: 2,
      orderType: "market",
    });
    expect(lost.kind === "answer" && lost.result.status).toBe("unknown");
    expect((await calls.status()).connectors[1]?.pending).toEqual(["BTC"]);
    expect((await calls.reconcile()).positions[0]?.quantity).toBe("0.003");

    const closed = await calls.closePosition("BTC", 100);
    expect(closed.kind === "answer" && closed.result.status).toBe("confirmed");
    const stop = await calls.stop();
    expect(stop.killSwitch.active).toBe(true);
    expect(stop.reports.map((r) => r.action)).toEqual(["cancel_close", "not_connected"]);
    expect((await calls.resume()).killSwitch.active).toBe(false);

    const events = await calls.journal(50);
    expect(events.map((e) => e.event)).toContain("order_reconciled");
    expect(events[0]?.event).toBe("resumed");
  });
});

describe("demo platforms", () => {
  it("stores a key, connects, reads the account and erases the key", async () => {
    const demo = demoCalls(client, "");
    expect((await demo.keys()).accepts).toBe(true);
    await demo.storeKey("deribit", {
      clientId: "client-12345678",
      clientSecret: "secret-12345678",
    });
    const state = await demo.connect("deribit");
    expect(state.connected).toBe(true);
    const account = await demo.account("deribit");
    expect(account.positions.length).toBeGreaterThan(0);
    const off = await demo.disconnect("deribit");
    expect(off.keySavedAtMs).toBeNull();
    await expect(demoCalls(client, null).keys()).rejects.toThrow(
      "Le service de copie n'est pas encore en ligne : la copie en direct tournera sur le serveur de Tavro.",
    );
  });
});
