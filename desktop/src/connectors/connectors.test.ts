import { describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../foundation/apiClient";
import { ApiError } from "../foundation/apiError";
import { readAmount, readInteger } from "./amounts";
import { eventLabel } from "./auditLabels";
import { connectionOf, methodsOf, ofName, PLATFORMS } from "./catalogue";
import { executionCalls } from "./executionCalls";
import { readKillSwitch, readStop, signedDecimal } from "./executionReaders";
import { estimated, initialDraft, type OrderDraft, reference, validateDraft } from "./orderForm";
import { checkSafeguards } from "./SafeguardsForm";
import { activeText, stopSummary } from "./StopDock";
import { lossMeter } from "./ZivavPage";

const limits = {
  maxDailyLoss: "200",
  maxOpenPositions: 3,
  maxLeverage: 3,
  maxOrderNotional: "1000",
  maxOrdersPerMinute: 6,
  requireStopLoss: false,
  allowedMarkets: ["BTC", "ETH"],
};

describe("signed decimal reader", () => {
  it.each([
    ["1.5e3", "1500"],
    ["-0.25", "-0.25"],
    ["-12", "-12"],
    ["007.50", "7.50"],
    ["1.5E-3", "0.0015"],
    ["25e-1", "2.5"],
    ["1e400", `1${"0".repeat(400)}`],
  ])("reads %s as %s", (input, output) => {
    expect(signedDecimal(input)).toBe(output);
  });

  it.each([
    ["1e401", "nombre décimal hors limites : 1e401"],
    ["1,5", "nombre décimal attendu : 1,5"],
    ["+1", "nombre décimal attendu : +1"],
    [".5", "nombre décimal attendu : .5"],
  ])("refuses %s", (input, reason) => {
    expect(() => signedDecimal(input)).toThrow(`Réponse inattendue du moteur : ${reason}.`);
  });

  it("refuses a number where a text is due", () => {
    expect(() => signedDecimal(12)).toThrow("nombre décimal attendu : 12");
  });
});

describe("orders whose outcome is not known", () => {
  const result = { status: "confirmed", orderId: "sim-1", message: "ok", refusals: [] };
  const order = {
    connector: "simulator" as const,
    market: "BTC",
    side: "long" as const,
    quantity: "1",
    leverage: 1,
    orderType: "market" as const,
  };
  const failing = (error: unknown) =>
    ({ sendJson: vi.fn(async () => Promise.reject(error)) }) as unknown as ApiClient;

  it.each([
    ["a network failure", new ApiError("Le serveur de Tavro ne répond pas.", null)],
    ["a 500", new ApiError("Erreur interne.", 500, { error: "Erreur interne." })],
    ["a 408", new ApiError("Trop long.", 408)],
    ["a broken reader", new TypeError("boom")],
  ])("treats %s on an order and a close as unknown, never as not sent", async (_, error) => {
    const calls = executionCalls(failing(error));
    expect((await calls.placeOrder(order)).kind).toBe("unknown");
    expect((await calls.closePosition("BTC", 100)).kind).toBe("unknown");
  });

  it("keeps a 422 as a refusal of the request and sends no abort signal", async () => {
    const refused = new ApiError("Cet ordre ne peut pas partir tel quel.", 422, { issues: [] });
    expect((await executionCalls(failing(refused)).placeOrder(order)).kind).toBe("refused");
    const sendJson = vi.fn(async () => result);
    const sent = await executionCalls({ sendJson } as unknown as ApiClient).placeOrder(order);
    expect(sent).toEqual({ kind: "answer", result: { ...result } });
    expect(sendJson).toHaveBeenCalledWith("POST", "/api/execution/orders", order);
  });

  it("rounds and clamps the close percent", async () => {
    const sendJson = vi.fn(async () => result);
    await executionCalls({ sendJson } as unknown as ApiClient).closePosition("BTC", 140.4);
    expect(sendJson).toHaveBeenCalledWith("POST", "/api/execution/positions/close", {
      connector: "simulator",
      market: "BTC",
      percent: 100,
    });
  });
});

describe("the stop", () => {
  it("reads a plain true as an active stop without time or reason", () => {
    expect(readKillSwitch(true)).toEqual({ active: true, sinceMs: null, reason: null });
    expect(
      readStop({ killSwitch: true, reports: [{ connector: 3, action: "x", ok: "yes" }] })
        .reports[0],
    ).toEqual({
      connector: null,
      action: "x",
      ok: null,
      message: null,
    });
  });

  it("gives the plural summary for two unplugged connectors and warns of a failure", () => {
    const off = { connector: "a", action: "not_connected", ok: false, message: null };
    expect(stopSummary([off, { ...off, connector: "b" }])).toBe(
      "2 connecteurs n'étaient pas branchés : rien n'y a été annulé ni fermé (détail ci-dessous).",
    );
    expect(stopSummary([off])).toMatch(/^Un connecteur n'était pas branché/);
    expect(
      stopSummary([{ connector: "s", action: "cancel_close", ok: false, message: null }]),
    ).toMatch(/^Une annulation ou une fermeture n'a pas abouti/);
    expect(stopSummary([])).toMatch(/^Aucun connecteur atteint/);
  });

  it("puts no extra period after a reason ending with an ellipsis", () => {
    expect(activeText({ active: true, sinceMs: null, reason: "Marché agité…" })).toBe(
      "Arrêt actif · Marché agité… Aucun nouvel ordre ne part ; fermer une position reste possible.",
    );
    expect(activeText({ active: true, sinceMs: null, reason: null })).toMatch(
      /^Arrêt actif\. Aucun/,
    );
  });
});

describe("the journal's labels", () => {
  it.each([
    ["order_refused", { codes: ["not_conforming"] }, "Non conforme"],
    ["order_refused", { codes: ["exchange"] }, "Refusé par l'exchange"],
    ["order_refused", { codes: ["rate"] }, "Refusé par les garde-fous"],
    ["order_refused", {}, "Refusé avant l'envoi"],
    ["order_reconciled", { status: "unknown" }, "Résultat inconnu"],
    ["order_reconciled", {}, "Compte relu"],
    ["something_new", {}, "something_new"],
  ])("%s %j reads %s", (event, details, label) => {
    expect(eventLabel(event, details)[0]).toBe(label);
  });
});

describe("amounts typed by the user", () => {
  it.each([
    ["0,010", "0.010"],
    ["007", "7"],
    ["1 234,5", "1234.5"],
  ])("reads %s as %s", (input, value) => {
    expect(readAmount(input)).toEqual({ value });
  });

  it("refuses zero, too long, too large and too precise", () => {
    expect(readAmount("0")).toEqual({ error: null });
    expect(readAmount("1".repeat(41))).toEqual({
      error: "Nombre trop long : 40 caractères au plus.",
    });
    expect(readAmount("1".repeat(19))).toEqual({
      error: "Nombre trop grand : 18 chiffres au plus avant la virgule.",
    });
    expect(readAmount(`0,${"1".repeat(19)}`)).toEqual({ error: "Trop de décimales : 18 au plus." });
    expect(readInteger("1234567")).toBeNull();
  });
});

describe("the test-order form", () => {
  const draft = (d: Partial<OrderDraft>): OrderDraft => ({ ...initialDraft(limits), ...d });

  it("sends 0,010 as 0.010 and refuses a zero quantity and a seven-digit leverage", () => {
    expect(validateDraft(draft({ quantity: "0,010" }), limits).order?.quantity).toBe("0.010");
    expect(validateDraft(draft({ quantity: "0" }), limits).problems.quantity).toBe(
      "Indique une quantité positive, par exemple 0,01.",
    );
    expect(
      validateDraft(draft({ quantity: "1", leverage: "1000000" }), { ...limits, maxLeverage: 999 })
        .problems.leverage,
    ).toBe("Le levier va de 1 à 999, le plafond de tes garde-fous.");
    expect(
      validateDraft(draft({ quantity: "1" }), { ...limits, requireStopLoss: true }).problems
        .stopLoss,
    ).toBe("Stop obligatoire : tes garde-fous l'exigent.");
  });

  it("estimates a short limit below the simulator price at the simulator price", () => {
    const d = draft({ side: "short", orderType: "limit", limitPrice: "90", quantity: "2" });
    expect(reference(d, "100")).toEqual({ price: "100", entry: "100", basis: "higher" });
    expect(estimated(d, "100")).toBe("200.00");
    expect(estimated(draft({ quantity: "0.015" }), "1")).toBe("0.02");
  });
});

describe("safeguards and the daily loss", () => {
  const values = {
    maxDailyLoss: "200",
    maxOpenPositions: "3",
    maxLeverage: "3",
    maxOrderNotional: "1000",
    maxOrdersPerMinute: "6",
    requireStopLoss: true,
    allowedMarkets: ["BTC"],
  };
  it("refuses a leverage above the code's ceiling and an empty market list", () => {
    expect(checkSafeguards({ ...values, maxLeverage: "11" }, 10).problems.maxLeverage).toBe(
      "Un nombre entier de 1 à 10.",
    );
    const none = checkSafeguards({ ...values, allowedMarkets: [] }, 10);
    expect(none.problems.allowedMarkets).toBe("Garde au moins un marché.");
    expect(none.limits).toBeNull();
  });

  it("marks the tile a warning from 75 % of the ceiling and an alert at 100 %", () => {
    expect(lossMeter("150", "200")).toEqual({ fill: 0.75, state: "warn" });
    expect(lossMeter("250", "200")).toEqual({ fill: 1, state: "alert" });
    expect(lossMeter("-5", "200")).toEqual({ fill: 0, state: undefined });
  });
});

describe("the catalogue", () => {
  it("holds 27 platforms and reads an unknown one as not surveyed", () => {
    expect(PLATFORMS).toHaveLength(27);
    const unknown = connectionOf("nowhere");
    expect(unknown.note).toBe("Cette plateforme n'est pas encore relevée.");
    expect(unknown.other?.text).toBe("À relever.");
    expect(methodsOf(connectionOf("tradingview")).methods).toEqual(["other"]);
    expect(methodsOf(connectionOf("okx")).first).toBe("apiKey");
    expect(ofName("OKX")).toBe("d'OKX");
    expect(ofName("Binance")).toBe("de Binance");
  });
});
