import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { Icon, iconNames } from "./icons";

afterEach(cleanup);

const NAMES =
  "chevron chevron-left chevron-right arrow arrow-left arrow-ur download play pause next previous restart check x plus pencil trash clipboard more-horizontal arrow-up-down filter sliders lock shield eye key file sheet image search sparkles bell send mail clock branch power user camera log-out settings list globe terminal phone cpu database activity alert info eye-off layers copy book ghost trending sun repeat candles cap message wallet target percent gauge menu external command windows";

describe("Icon", () => {
  it("holds exactly the 69 named icons", () => {
    expect([...iconNames].sort()).toEqual(NAMES.split(" ").sort());
  });

  it("is hidden from screen readers without a title and announced with one", () => {
    const { container } = render(
      <>
        <Icon name="bell" />
        <Icon name="alert" title="Attention" />
      </>,
    );
    const [plain, titled] = container.querySelectorAll("svg");
    expect(plain).toHaveAttribute("aria-hidden", "true");
    expect(plain).toHaveAttribute("width", "16");
    expect(titled).not.toHaveAttribute("aria-hidden");
    expect(screen.getByRole("img", { name: "Attention" })).toBe(titled);
  });
});
