import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../foundation/apiClient";
import { ApiError } from "../foundation/apiError";
import { executionCalls } from "./executionCalls";
import { TestOrderForm } from "./TestOrderForm";

const limits = {
  maxDailyLoss: "200",
  maxOpenPositions: 3,
  maxLeverage: 3,
  maxOrderNotional: "1000",
  maxOrdersPerMinute: 6,
  requireStopLoss: false,
  allowedMarkets: ["BTC"],
};

afterEach(cleanup);

describe("the test-order form", () => {
  it("shows a 500 on an order as an unknown result to re-read, never as not sent", async () => {
    const sendJson = vi.fn(async () => {
      throw new ApiError("Erreur interne du moteur.", 500, { error: "Erreur interne du moteur." });
    });
    const onSent = vi.fn();
    render(
      <TestOrderForm
        calls={executionCalls({ sendJson } as unknown as ApiClient)}
        limits={limits}
        account={null}
        connected
        stopActive={false}
        pending={[]}
        onSent={onSent}
      />,
    );
    fireEvent.change(screen.getByLabelText(/^Quantité/), { target: { value: "0,010" } });
    fireEvent.click(screen.getByRole("button", { name: "Envoyer l'ordre de test" }));
    expect(await screen.findByText("Résultat inconnu")).toBeTruthy();
    expect(
      screen.getByText(
        "Erreur interne du moteur. L'ordre a pu partir : relis le compte avant d'en envoyer un autre.",
      ),
    ).toBeTruthy();
    expect(screen.getByRole("button", { name: "Vérifier le compte" })).toBeTruthy();
    expect(screen.queryByText(/Ordre non envoyé/)).toBeNull();
    expect(sendJson).toHaveBeenCalledWith("POST", "/api/execution/orders", {
      connector: "simulator",
      market: "BTC",
      side: "long",
      quantity: "0.010",
      leverage: 1,
      orderType: "market",
    });
    expect(onSent).toHaveBeenCalled();
  });

  it("sends nothing and focuses the quantity while it is invalid", () => {
    const sendJson = vi.fn();
    render(
      <TestOrderForm
        calls={executionCalls({ sendJson } as unknown as ApiClient)}
        limits={limits}
        account={null}
        connected
        stopActive
        pending={["BTC"]}
        onSent={() => {}}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Envoyer l'ordre de test" }));
    expect(sendJson).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(screen.getByLabelText(/^Quantité/));
    expect(screen.getByText("Indique une quantité positive, par exemple 0,01.")).toBeTruthy();
    expect(screen.getByText("Arrêt actif : le moteur refusera tout nouvel ordre.")).toBeTruthy();
    expect(
      screen.getByText(
        "Résultat inconnu sur BTC : relis le compte avant un nouvel ordre sur ce marché.",
      ),
    ).toBeTruthy();
  });
});
