import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AccountSession } from "./accountSession";
import { ProfilePhoto } from "./profilePhoto";

type SignResult = { data: { signedUrl: string } | null; error: unknown };

function fakeSession(sign: () => Promise<SignResult>) {
  const listeners = new Set<() => void>();
  let state: unknown = { status: "signed-in", user: { id: "u1" }, offline: false };
  const bucket = { createSignedUrl: vi.fn(sign) };
  const session = {
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getState: () => state,
    storage: () => ({ from: () => bucket }),
  };
  return {
    session: session as unknown as AccountSession,
    bucket,
    signOut() {
      state = { status: "signed-out", notice: null };
      for (const l of listeners) l();
    },
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the profile photo", () => {
  beforeEach(() => {
    let next = 0;
    vi.stubGlobal("URL", {
      ...URL,
      createObjectURL: () => `blob:${++next}`,
      revokeObjectURL: () => undefined,
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  it("tries again once the network is back after the storage was unreachable", async () => {
    const fake = fakeSession(async () => ({ data: null, error: { message: "fetch failed" } }));
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(new Blob(["jpeg"]), { status: 200 })),
    );
    const photo = new ProfilePhoto(fake.session);
    photo.subscribe(() => undefined);
    await settle();
    expect(photo.read()).toEqual({ owner: "u1", address: null });

    fake.bucket.createSignedUrl.mockImplementation(async () => ({
      data: { signedUrl: "https://localhost/storage/v1/object/sign/avatars/u1/avatar.jpg?token=t" },
      error: null,
    }));
    window.dispatchEvent(new Event("online"));
    await settle();
    await settle();
    expect(photo.read().address).toMatch(/^blob:/u);
    expect(fake.bucket.createSignedUrl).toHaveBeenCalledWith("u1/avatar.jpg", 60);

    fake.signOut();
    expect(photo.read()).toEqual({ owner: null, address: null });
  });

  it.each([
    [{ data: null, error: { message: "Object not found", status: 404 } }, 200, false],
    [{ data: { signedUrl: "https://x/a.jpg" }, error: null }, 404, false],
    [{ data: { signedUrl: "https://x/a.jpg" }, error: null }, 200, true],
  ])("sign %o then fetch %s shows a photo: %s", async (signed, fetched, shown) => {
    const fake = fakeSession(async () => signed);
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(new Blob(["jpeg"]), { status: fetched })),
    );
    const photo = new ProfilePhoto(fake.session);
    photo.subscribe(() => undefined);
    await settle();
    await settle();
    expect(photo.read().address !== null).toBe(shown);
  });
});
