import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiClient } from "./apiClient";
import { ApiError } from "./apiError";
import { RENEWAL_SPACING_MS } from "./renewal";
import { buildRoutingContext } from "./routing";
import type { TokenSource } from "./tokenSource";

const routing = buildRoutingContext({
  pageOrigin: "http://tavro.localhost",
  inApplication: true,
  nativeBuild: false,
  apiOriginSetting: "https://api.tavro.example",
  copyOriginSetting: "https://copy.tavro.example",
});
const SILENT = "Le serveur de Tavro ne répond pas.";

interface Sent {
  readonly url: string;
  readonly init: RequestInit;
  readonly authorization: string | null;
}

/** A service that accepts only the tokens it is told are valid. */
function fakeService(valid: () => string | null, delayMs = 0) {
  const sent: Sent[] = [];
  const send = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const authorization = new Headers(init.headers).get("Authorization");
    sent.push({ url: String(input), init, authorization });
    if (delayMs > 0) await new Promise((resolve) => setTimeout(resolve, delayMs));
    const token = valid();
    if (token !== null && authorization === `Bearer ${token}`) return json(200, { ok: true });
    return json(401, { error: "Session expirée." });
  });
  return { sent, send };
}

function json(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { "Content-Type": "application/json" },
  });
}

/** A token source whose refresh settles when the test says so. */
function fakeTokens(initial: string | null) {
  let token = initial;
  let settle: (value: string | null) => void = () => {};
  const source: TokenSource & { refreshes: number } = {
    refreshes: 0,
    getAccessToken: async () => token,
    refresh: () => {
      source.refreshes += 1;
      return new Promise((resolve) => {
        settle = (value) => {
          token = value;
          resolve(value);
        };
      });
    },
  };
  return {
    source,
    finishRefresh: (value: string | null) => settle(value),
    set: (t: string) => {
      token = t;
    },
  };
}

function client(send: typeof fetch, tokens?: TokenSource, now?: () => number) {
  return new ApiClient({ routing, silentText: SILENT, fetch: send, tokens, now });
}

async function statusOf(promise: Promise<unknown>): Promise<number | null | "ok"> {
  try {
    await promise;
    return "ok";
  } catch (error) {
    if (error instanceof ApiError) return error.status;
    throw error;
  }
}

afterEach(() => {
  vi.useRealTimers();
});

describe("bearer step and shared renewal", () => {
  it("sends own paths to the API origin with the token and no credentials", async () => {
    const service = fakeService(() => "t1");
    const tokens = fakeTokens("t1");
    await client(service.send, tokens.source).getJson("/api/health");
    expect(service.sent).toEqual([
      expect.objectContaining({
        url: "https://api.tavro.example/api/health",
        authorization: "Bearer t1",
      }),
    ]);
    expect(service.sent[0]?.init.credentials).toBe("omit");
  });

  it("never gives a token to a foreign host reached by two slashes", async () => {
    const service = fakeService(() => null);
    const tokens = fakeTokens("t1");
    await statusOf(client(service.send, tokens.source).getJson("//evil.example/api/health"));
    expect(service.sent[0]).toMatchObject({
      url: "http://evil.example/api/health",
      authorization: null,
    });
  });

  it("gives the token to the hosted copy origin", async () => {
    const service = fakeService(() => "t1");
    const tokens = fakeTokens("t1");
    await client(service.send, tokens.source).getJson("https://copy.tavro.example/api/copy/x");
    expect(service.sent[0]?.authorization).toBe("Bearer t1");
  });

  it("returns a 401 as is when signed out, without asking for a renewal", async () => {
    const service = fakeService(() => "t1");
    const tokens = fakeTokens(null);
    expect(await statusOf(client(service.send, tokens.source).getJson("/api/rules"))).toBe(401);
    expect(service.sent).toHaveLength(1);
    expect(tokens.source.refreshes).toBe(0);
  });

  it("shares one refresh between two simultaneous 401s and retries both with the new token", async () => {
    const service = fakeService(() => "t2");
    const tokens = fakeTokens("t1");
    const api = client(service.send, tokens.source);
    const first = api.getJson("/api/rules");
    const second = api.getJson("/api/journal");
    await vi.waitFor(() => expect(tokens.source.refreshes).toBe(1));
    // Both refusals are in before the refresh settles.
    await vi.waitFor(() => expect(service.sent).toHaveLength(2));
    tokens.finishRefresh("t2");
    expect(await Promise.all([first, second])).toEqual([{ ok: true }, { ok: true }]);
    expect(tokens.source.refreshes).toBe(1);
    expect(service.sent.map((s) => s.authorization)).toEqual([
      "Bearer t1",
      "Bearer t1",
      "Bearer t2",
      "Bearer t2",
    ]);
  });

  it("keeps a 401 whose renewal gives the same token", async () => {
    const service = fakeService(() => "never");
    const tokens = fakeTokens("t1");
    const call = client(service.send, tokens.source).getJson("/api/rules");
    await vi.waitFor(() => expect(tokens.source.refreshes).toBe(1));
    tokens.finishRefresh("t1");
    expect(await statusOf(call)).toBe(401);
    expect(service.sent).toHaveLength(1);
  });

  it("never renews twice for one request, whatever the second answer", async () => {
    const service = fakeService(() => "never");
    const tokens = fakeTokens("t1");
    const call = client(service.send, tokens.source).getJson("/api/rules");
    await vi.waitFor(() => expect(tokens.source.refreshes).toBe(1));
    tokens.finishRefresh("t2");
    expect(await statusOf(call)).toBe(401);
    expect(service.sent.map((s) => s.authorization)).toEqual(["Bearer t1", "Bearer t2"]);
    expect(tokens.source.refreshes).toBe(1);
  });

  it("starts no refresh within the spacing of the last one", async () => {
    let now = 1000;
    const service = fakeService(() => "never");
    const tokens = fakeTokens("t1");
    const api = client(service.send, tokens.source, () => now);
    const first = api.getJson("/api/rules");
    await vi.waitFor(() => expect(tokens.source.refreshes).toBe(1));
    tokens.finishRefresh("t2");
    expect(await statusOf(first)).toBe(401);

    now += RENEWAL_SPACING_MS - 1;
    expect(await statusOf(api.getJson("/api/rules"))).toBe(401);
    expect(tokens.source.refreshes).toBe(1);

    now += 1;
    const later = api.getJson("/api/rules");
    await vi.waitFor(() => expect(tokens.source.refreshes).toBe(2));
    tokens.finishRefresh(null);
    expect(await statusOf(later)).toBe(401);
  });

  it("hands out a token another caller already renewed without refreshing", async () => {
    const tokens = fakeTokens("t1");
    let answerFirst: () => void = () => {};
    const sent: (string | null)[] = [];
    const send = vi.fn(async (_input: RequestInfo | URL, init: RequestInit = {}) => {
      const authorization = new Headers(init.headers).get("Authorization");
      sent.push(authorization);
      if (authorization === "Bearer t2") return json(200, { ok: true });
      // The refusal of the old token arrives after the session has moved on.
      await new Promise<void>((resolve) => {
        answerFirst = resolve;
      });
      return json(401, { error: "Session expirée." });
    });
    const call = client(send, tokens.source).getJson("/api/rules");
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    tokens.set("t2");
    answerFirst();
    await expect(call).resolves.toEqual({ ok: true });
    expect(sent).toEqual(["Bearer t1", "Bearer t2"]);
    expect(tokens.source.refreshes).toBe(0);
  });

  it("counts a failed refresh as no token: the 401 stands", async () => {
    const service = fakeService(() => "never");
    const source: TokenSource = {
      getAccessToken: async () => "t1",
      refresh: async () => {
        throw new Error("auth service down");
      },
    };
    expect(await statusOf(client(service.send, source).getJson("/api/rules"))).toBe(401);
  });
});

describe("cancellation", () => {
  it("passes an abort on as an AbortError, never as an ApiError", async () => {
    const send = vi.fn(
      (_input: RequestInfo | URL, init: RequestInit = {}) =>
        new Promise<Response>((_resolve, reject) => {
          init.signal?.addEventListener("abort", () => reject(new TypeError("fetch failed")));
        }),
    );
    const controller = new AbortController();
    const call = client(send).getJson("/api/rules", controller.signal);
    await vi.waitFor(() => expect(send).toHaveBeenCalled());
    controller.abort("view closed");
    const error = await call.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(DOMException);
    expect(error).toMatchObject({ name: "AbortError" });
    expect(error).not.toBeInstanceOf(ApiError);
  });

  it("aborts during a renewal without retrying", async () => {
    const service = fakeService(() => "t2");
    const tokens = fakeTokens("t1");
    const controller = new AbortController();
    const call = client(service.send, tokens.source).getJson("/api/rules", controller.signal);
    await vi.waitFor(() => expect(tokens.source.refreshes).toBe(1));
    controller.abort();
    tokens.finishRefresh("t2");
    await expect(call).rejects.toMatchObject({ name: "AbortError" });
    expect(service.sent).toHaveLength(1);
  });

  it("aborts while the body is read", async () => {
    const controller = new AbortController();
    const send = vi.fn(async () => {
      const body = new ReadableStream({
        start(stream) {
          controller.signal.addEventListener("abort", () =>
            stream.error(new TypeError("terminated")),
          );
        },
      });
      return new Response(body, { status: 200 });
    });
    const call = client(send).getJson("/api/rules", controller.signal);
    await vi.waitFor(() => expect(send).toHaveBeenCalled());
    controller.abort();
    await expect(call).rejects.toMatchObject({ name: "AbortError" });
  });
});

describe("answers", () => {
  function answering(response: () => Response | Promise<Response>) {
    return client(vi.fn(async () => response()));
  }

  it.each([
    [
      "HTML error page with 502",
      () => new Response("<html>Bad gateway</html>", { status: 502 }),
      SILENT,
      null,
      null,
    ],
    [
      "HTML error page with 404",
      () => new Response("<html>Not found</html>", { status: 404 }),
      SILENT,
      404,
      null,
    ],
    ["network failure", () => Promise.reject(new TypeError("fetch failed")), SILENT, null, null],
    [
      "JSON error text",
      () => json(409, { error: "Déjà en cours." }),
      "Déjà en cours.",
      409,
      { error: "Déjà en cours." },
    ],
    [
      "JSON without error text",
      () => new Response("{}", { status: 500, statusText: "Internal Server Error" }),
      "Internal Server Error",
      500,
      {},
    ],
    ["no status text", () => json(503, { error: 5 }), "Erreur 503", 503, { error: 5 }],
  ] as const)("%s", async (_name, response, message, status, body) => {
    const error = await answering(response)
      .getJson("/api/rules")
      .catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ message, status, body });
  });

  it("gives the parsed body of a success", async () => {
    await expect(answering(() => json(200, [1, 2])).getJson("/api/x")).resolves.toEqual([1, 2]);
  });

  it("refuses own paths in the phone application without an API origin", async () => {
    const send = vi.fn();
    const api = new ApiClient({
      routing: { ...routing, apiOrigin: null, nativeBuild: true },
      silentText: SILENT,
      fetch: send,
    });
    await expect(api.getJson("/api/rules")).rejects.toMatchObject({
      message:
        "Le moteur de Tavro n'est pas encore en ligne : ce module viendra sur le téléphone avec lui.",
      status: null,
    });
    expect(send).not.toHaveBeenCalled();
  });

  it("sends JSON with its content type winning over extra headers", async () => {
    const service = fakeService(() => null);
    const api = client(service.send);
    await statusOf(
      api.sendJson("PUT", "/api/x", { a: 1 }, undefined, {
        "content-type": "text/plain",
        "X-Extra": "1",
      }),
    );
    const init = service.sent[0]?.init ?? {};
    const headers = new Headers(init.headers);
    expect(init.method).toBe("PUT");
    expect(init.body).toBe('{"a":1}');
    expect(headers.get("Content-Type")).toBe("application/json");
    expect(headers.get("X-Extra")).toBe("1");
  });

  it("uploads raw bytes with the file name percent-encoded", async () => {
    const service = fakeService(() => null);
    const bytes = new Uint8Array([1, 2, 3]);
    await statusOf(client(service.send).uploadFile("/api/files", bytes, "relevé été/2026.csv"));
    const init = service.sent[0]?.init ?? {};
    const headers = new Headers(init.headers);
    expect(init.method).toBe("POST");
    expect(init.body).toBe(bytes);
    expect(headers.get("Content-Type")).toBe("application/octet-stream");
    expect(headers.get("X-File-Name")).toBe("relev%C3%A9%20%C3%A9t%C3%A9%2F2026.csv");
  });
});
