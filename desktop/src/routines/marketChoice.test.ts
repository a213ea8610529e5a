import { describe, expect, it } from "vitest";
import { resolveMarket } from "./marketChoice";

const list = [
  { coin: "BTC", name: "Bitcoin" },
  { coin: "kPEPE", name: "Pepe" },
  { coin: "xyz:TSLA", name: "Tesla" },
  { coin: "xyz:GOLD", name: "Or" },
  { coin: "flx:GOLD", name: "Or" },
];

describe("resolveMarket", () => {
  it.each([
    ["kPEPE", "kPEPE"],
    ["KPEPE", "kPEPE"],
    ["btc", "BTC"],
    ["tesla", "xyz:TSLA"],
    [" Bitcoin ", "BTC"],
  ])("resolves %s to %s", (typed, code) => {
    expect(resolveMarket(typed, list, [])).toEqual({ ok: true, code });
  });

  it("refuses a name shared by two markets and an unknown text", () => {
    expect(resolveMarket("or", list, [])).toEqual({
      ok: false,
      message: "« or » n'est pas un marché perpétuel d'Hyperliquid.",
    });
    expect(resolveMarket("DOGE", list, []).ok).toBe(false);
  });

  it("refuses a market already chosen and an eleventh", () => {
    expect(resolveMarket("btc", list, ["BTC"])).toEqual({
      ok: false,
      message: "BTC est déjà dans la liste.",
    });
    const ten = Array.from({ length: 10 }, (_, i) => `M${i}`);
    expect(resolveMarket("BTC", list, ten)).toEqual({ ok: false, message: "10 marchés au plus." });
  });

  it("takes any well-formed code when the list could not be read", () => {
    expect(resolveMarket("xyz:NEW", null, [])).toEqual({ ok: true, code: "xyz:NEW" });
    expect(resolveMarket("a b", null, [])).toEqual({
      ok: false,
      message: "« a b » n'est pas un nom de marché valide.",
    });
  });
});
