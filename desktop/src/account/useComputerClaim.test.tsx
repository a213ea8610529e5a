import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiClient } from "../foundation/apiClient";
import { buildRoutingContext } from "../foundation/routing";
import { useComputerClaim } from "./useComputerClaim";

const routing = buildRoutingContext({
  pageOrigin: "https://localhost:8443",
  inApplication: false,
  nativeBuild: false,
  apiOriginSetting: "",
  copyOriginSetting: "",
});

function client(send: typeof fetch) {
  return new ApiClient({ routing, silentText: "Le moteur ne répond pas.", fetch: send });
}

function claiming(send: unknown) {
  const api = client(send as typeof fetch);
  return renderHook(() => useComputerClaim(api, user));
}

const json = (status: number, body: unknown) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
const user = { id: "u1", email: "ana@exemple.fr" };

describe("useComputerClaim", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    cleanup();
  });

  it("lets the owner in and sends who claims", async () => {
    const send = vi.fn(async () => json(200, { first: true, owner: { claimedAt: 5 } }));
    const { result } = claiming(send);
    expect(result.current).toEqual({ kind: "checking" });
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current).toEqual({ kind: "owned" });
    const [address, init] = send.mock.calls[0] as unknown as [string, RequestInit];
    expect(address).toBe("/api/account/claim");
    expect(JSON.parse(String(init.body))).toEqual({ userId: "u1", email: "ana@exemple.fr" });
  });

  it("shows the owner's address to another account", async () => {
    const send = vi.fn(async () =>
      json(409, { error: "Ce poste a déjà son compte.", ownerEmail: "bob@exemple.fr" }),
    );
    const { result } = claiming(send);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current).toEqual({ kind: "other", ownerEmail: "bob@exemple.fr" });
  });

  it("treats a silent service as owned and asks again after 5000 ms", async () => {
    const send = vi
      .fn()
      .mockRejectedValueOnce(new TypeError("Failed to fetch"))
      .mockResolvedValueOnce(json(409, { error: "Pris.", ownerEmail: "bob@exemple.fr" }));
    const { result } = claiming(send);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current).toEqual({ kind: "owned" });
    await act(() => vi.advanceTimersByTimeAsync(4999));
    expect(send).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(result.current).toEqual({ kind: "other", ownerEmail: "bob@exemple.fr" });
  });

  it("lets the user in without retrying when the service refuses otherwise", async () => {
    const send = vi.fn(async () => json(500, { error: "Panne." }));
    const { result } = claiming(send);
    await act(() => vi.advanceTimersByTimeAsync(10000));
    expect(result.current).toEqual({ kind: "owned" });
    expect(send).toHaveBeenCalledTimes(1);
  });
});
