import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { markPhoneShell } from "../../kit/phoneShell";
import { SourceControl } from "./listControls";

// The lists' source: a segmented control on the desktop, a chip and its sheet on the phone.

afterEach(cleanup);

describe("the source control", () => {
  it("is a chip opening the Source sheet on the phone, Bybit disabled", () => {
    const unmark = markPhoneShell();
    const onChange = vi.fn();
    try {
      render(<SourceControl value="hyperliquid" onChange={onChange} />);
      fireEvent.click(screen.getByRole("button", { name: "Source : Hyperliquid" }));
      expect(screen.getByRole("radio", { name: "Bybit indisponible" })).toHaveProperty(
        "disabled",
        true,
      );
      fireEvent.click(screen.getByRole("radio", { name: "Binance" }));
      expect(onChange).toHaveBeenCalledWith("binance");
    } finally {
      unmark();
    }
  });

  it("keeps the segmented control on the desktop", () => {
    render(<SourceControl value="okx" onChange={() => {}} />);
    expect(screen.queryByRole("button", { name: /^Source :/ })).toBeNull();
    expect(screen.getByRole("button", { name: "Bybit indisponible" })).toHaveProperty(
      "disabled",
      true,
    );
  });
});
