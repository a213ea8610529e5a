import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { markPhoneShell } from "../kit/phoneShell";
import type { RecentWallet } from "./copyView";
import { phoneLine } from "./ghost/GhostRunPanel";
import { runJson } from "./ghostFixtures";
import { readRun } from "./ghostRecords";
import { WalletChooser } from "./WalletChooser";

vi.mock("./walletName", () => ({ useWalletName: (a: string) => `W${a.slice(2, 4)}` }));

const wallets: RecentWallet[] = ["11", "22", "33", "44", "55"].map((d) => ({
  address: `0x${d.repeat(20)}`,
  latest: null,
}));

describe("the wallet chooser on the phone", () => {
  let unmark: () => void = () => {};
  beforeEach(() => {
    unmark = markPhoneShell();
  });
  afterEach(() => {
    unmark();
    cleanup();
  });

  it("shows the first three wallets studied, then the others on request", () => {
    render(
      <WalletChooser recents={wallets} loading={false} onOpen={() => {}} onRemove={() => {}} />,
    );
    expect(screen.getByPlaceholderText("0x… (adresse Hyperliquid)")).toBeTruthy();
    expect(screen.getAllByRole("listitem")).toHaveLength(3);
    fireEvent.click(screen.getByRole("button", { name: "Afficher les 2 autres" }));
    expect(screen.getAllByRole("listitem")).toHaveLength(5);
  });

  it("folds them into one line while a valid wallet is typed", () => {
    render(
      <WalletChooser recents={wallets} loading={false} onOpen={() => {}} onRemove={() => {}} />,
    );
    fireEvent.change(screen.getByLabelText("Wallet du trader"), {
      target: { value: `0x${"ab".repeat(20)}` },
    });
    expect(screen.queryAllByRole("listitem")).toHaveLength(0);
    expect(screen.getByRole("button", { name: "5 wallets déjà étudiés" })).toBeTruthy();
  });
});

describe("the phone's line of a run", () => {
  it("says every setting and when it was launched", () => {
    const run = readRun(
      runJson({
        settings: {
          ...(runJson().settings as object),
          sizing: "fixed",
          fixedNotional: 250,
          stopLossPct: 20,
        },
      }),
    );
    expect(phoneLine(run)).toMatch(
      /^capital 1\s000\s\$ · taille montant fixe \(250\s\$ par trade\) · levier max ×5 · délai 2\ss · slippage 5\spb · exclus : ETH · arrêt à −20\s% · lancé le \d{2}\/\d{2}\/\d{4} à \d{2}:\d{2}$/u,
    );
  });
});
