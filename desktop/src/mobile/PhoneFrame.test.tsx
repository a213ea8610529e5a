import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { type ReactNode, useEffect } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ApiClient } from "../foundation/apiClient";
import type { ModuleProps } from "../foundation/frame/moduleProps";
import { MAIN_MODULE_IDS, type ModuleId } from "../foundation/moduleIds";
import type { PhoneHost } from "./phoneHost";

const session = vi.hoisted(() => ({ handleReturnAddress: vi.fn(() => false) }));
vi.mock("../account", () => ({
  useAccount: () => ({ status: "unconfigured", problem: null }),
  AccountAvatar: () => <span />,
  accountSession: session,
  Gate: ({ children }: { children: ReactNode }) => children,
}));

const { PhoneFrame } = await import("./PhoneFrame");
const { default: PhoneApp } = await import("./PhoneApp");

// Every page says which module it is, and counts how often it was mounted.
const built: ModuleId[] = [];
const pages = Object.fromEntries(
  [...MAIN_MODULE_IDS, "account", "settings"].map((id) => [
    id,
    ({ active }: ModuleProps) => {
      useEffect(() => {
        built.push(id as ModuleId);
      }, []);
      return <p>{`page ${id}${active ? " active" : ""}`}</p>;
    },
  ]),
) as unknown as Record<ModuleId, (props: ModuleProps) => ReactNode>;

const unreachable = {
  getJson: () => Promise.reject(new Error("no engine")),
} as unknown as ApiClient;

const tabBar = () => screen.getByRole("navigation", { name: "Modules" });
const topBar = () => document.querySelector("header.phone-bar") as HTMLElement;

afterEach(() => {
  cleanup();
  built.length = 0;
  window.history.replaceState(null, "");
});

describe("PhoneFrame", () => {
  it("shows the tabs in their order and the Analyse tab's pages as segments", () => {
    render(<PhoneFrame client={unreachable} pages={pages} />);
    const buttons = within(tabBar()).getAllByRole("button");
    expect(buttons.map((button) => button.textContent)).toEqual([
      "Stratégies",
      "Analyse",
      "Apprentissage",
      "Copie",
      "Plus",
    ]);
    expect(buttons[1]).toHaveAttribute("aria-current", "page");
    const segments = screen.getByRole("group", { name: "Pages de l'onglet Analyse" });
    expect(within(segments).getByRole("button", { name: "Analyse du jour" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
    expect(within(topBar()).getByRole("img", { name: "Tavro" })).toBeInTheDocument();
    fireEvent.click(within(tabBar()).getByRole("button", { name: "Copie" }));
    expect(screen.queryByRole("group", { name: /Pages de l'onglet/u })).toBeNull();
    expect(screen.getByRole("heading", { level: 1, name: "Copie" })).toBeInTheDocument();
  });

  it("lists the other modules and the account on Plus, and leads back to it from them", () => {
    render(<PhoneFrame client={unreachable} pages={pages} />);
    fireEvent.click(within(tabBar()).getByRole("button", { name: "Plus" }));
    const plus = screen.getByRole("region", { name: "Plus" });
    expect(
      within(plus)
        .getAllByRole("heading", { level: 2 })
        .map((h) => h.textContent),
    ).toEqual(["Modules", "Compte"]);
    expect(
      within(plus)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual([
      "Rododizud Azaze",
      "Journal",
      "Traders en vogue",
      "Connecteurs",
      "Sans compteProjet Supabase à configurer",
      "Paramètres",
    ]);
    fireEvent.click(within(plus).getByRole("button", { name: "Journal" }));
    expect(screen.getByText("page journal active")).toBeInTheDocument();
    expect(within(topBar()).getByRole("heading", { name: "Journal" })).toBeInTheDocument();
    expect(within(tabBar()).getByRole("button", { name: "Plus" })).toHaveAttribute(
      "aria-current",
      "page",
    );
    fireEvent.click(within(topBar()).getByRole("button", { name: "Plus" }));
    expect(screen.getByRole("region", { name: "Plus" })).toBeInTheDocument();
    // The journal stays alive behind the Plus page, mounted once.
    expect(screen.getByText("page journal")).toBeInTheDocument();
    expect(built.filter((id) => id === "journal")).toHaveLength(1);
  });

  it.each([
    [true, "Moteur pas encore en ligne"],
    [false, "Moteur injoignable"],
  ])(
    "says the engine is down (phone application: %s), except on the account",
    async (native, text) => {
      render(<PhoneFrame client={unreachable} pages={pages} native={native} />);
      expect(await within(topBar()).findByText(text)).toBeInTheDocument();
      fireEvent.click(within(tabBar()).getByRole("button", { name: "Plus" }));
      fireEvent.click(screen.getByRole("button", { name: /Sans compte/u }));
      expect(screen.getByText("page account active")).toBeInTheDocument();
      expect(within(topBar()).queryByText(text)).toBeNull();
    },
  );

  it("shows the update banner with its download link", () => {
    render(
      <PhoneFrame
        client={unreachable}
        pages={pages}
        update={{ version: "0.1.21", url: "https://updates.example/tavro.apk" }}
      />,
    );
    expect(screen.getByText("Tavro 0.1.21 est disponible")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "Télécharger" })).toHaveAttribute(
      "href",
      "https://updates.example/tavro.apk",
    );
  });
});

function fakeHost(launch: string | null) {
  const back: (() => void)[] = [];
  const host: PhoneHost = {
    os: "android",
    build: 1,
    onBack: (listener) => {
      back.push(listener);
      return () => back.splice(back.indexOf(listener), 1);
    },
    onAddress: () => () => undefined,
    launchAddress: async () => launch,
    openBrowser: async () => undefined,
    closeBrowser: async () => undefined,
    onBrowserClosed: () => () => undefined,
    fetchJson: async () => null,
  };
  return { host, back };
}

describe("PhoneApp", () => {
  it("marks the document while it is up, hands the launch address over, and goes back on the gesture", async () => {
    const { host, back } = fakeHost("tavro://auth/callback?code=c1");
    const historyBack = vi.spyOn(window.history, "back").mockImplementation(() => undefined);
    const { unmount } = render(<PhoneApp client={unreachable} pages={pages} host={host} />);
    expect(document.documentElement.dataset.tavroShell).toBe("mobile");
    expect(document.documentElement.dataset.tavroTextSize).toBe("standard");
    await act(async () => undefined);
    expect(session.handleReturnAddress).toHaveBeenCalledWith(
      "tavro://auth/callback?code=c1",
      false,
    );
    for (const listener of back) listener();
    expect(historyBack).toHaveBeenCalledTimes(1);
    unmount();
    expect(back).toHaveLength(0);
    expect(document.documentElement.dataset.tavroShell).toBeUndefined();
    expect(document.documentElement.dataset.tavroTextSize).toBeUndefined();
    historyBack.mockRestore();
  });
});
