import { abortError, throwIfAborted } from "./abort";
import { ApiError } from "./apiError";
import { isPlainObject } from "./readers";
import { SharedRenewal } from "./renewal";
import { type RoutingContext, routeRequest } from "./routing";
import { signedOutTokenSource, type TokenSource } from "./tokenSource";

export interface ApiClientOptions {
  readonly routing: RoutingContext;
  /** The wording's `silent` text, shown when the service gives no usable answer. */
  readonly silentText: string;
  readonly tokens?: TokenSource;
  readonly fetch?: typeof fetch;
  readonly now?: () => number;
}

export type RequestOptions = Omit<RequestInit, "credentials">;

const REFUSED_TEXT =
  "Le moteur de Tavro n'est pas encore en ligne : ce module viendra sur le téléphone avec lui.";

/** The interface's single road to the service. */
export class ApiClient {
  readonly routing: RoutingContext;
  private readonly silentText: string;
  private readonly send: typeof fetch;
  private tokens: TokenSource;
  private readonly renewal: SharedRenewal;

  constructor(options: ApiClientOptions) {
    this.routing = options.routing;
    this.silentText = options.silentText;
    this.tokens = options.tokens ?? signedOutTokenSource;
    // Looked up at each call, so a fetch installed after start (tests, polyfills) is used.
    this.send = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.renewal = new SharedRenewal(() => this.tokens, options.now);
  }

  /** The account session plugs in here once it exists. */
  setTokenSource(tokens: TokenSource): void {
    this.tokens = tokens;
  }

  /** Sends a request and gives the raw response, whatever its status. */
  async request(address: string, options: RequestOptions = {}): Promise<Response> {
    const route = routeRequest(this.routing, address);
    if (route.kind === "refused") throw new ApiError(REFUSED_TEXT, null);
    const init: RequestInit = route.crossOrigin ? { ...options, credentials: "omit" } : options;
    if (!route.session) return this.transmit(route.url, init);
    return this.withBearer(route.url, init);
  }

  /** Sends, then parses the body as JSON whatever the status; a status outside 2xx fails. */
  async readJson(address: string, options: RequestOptions = {}): Promise<unknown> {
    const response = await this.request(address, options);
    const body = await this.parseJson(response, options.signal);
    if (!isSuccess(response)) throw failure(body, response);
    return body;
  }

  /** Sends and gives the body as bytes; a failed answer fails as `readJson` would. */
  async readBlob(address: string, signal?: AbortSignal): Promise<Blob> {
    const response = await this.request(address, { method: "GET", signal });
    if (!isSuccess(response)) throw failure(await this.parseJson(response, signal), response);
    try {
      return await response.blob();
    } catch {
      throwIfAborted(signal);
      throw new ApiError(this.silentText, null);
    }
  }

  getJson(path: string, signal?: AbortSignal, headers?: HeadersInit): Promise<unknown> {
    return this.readJson(path, { method: "GET", signal, headers });
  }

  sendJson(
    method: string,
    path: string,
    value: unknown,
    signal?: AbortSignal,
    headers?: HeadersInit,
  ): Promise<unknown> {
    const merged = new Headers(headers);
    merged.set("Content-Type", "application/json");
    return this.readJson(path, { method, signal, headers: merged, body: JSON.stringify(value) });
  }

  uploadFile(
    path: string,
    bytes: Blob | BufferSource,
    fileName: string,
    signal?: AbortSignal,
  ): Promise<unknown> {
    const headers = new Headers({
      "Content-Type": "application/octet-stream",
      "X-File-Name": encodeURIComponent(fileName),
    });
    return this.readJson(path, { method: "POST", signal, headers, body: bytes });
  }

  private async withBearer(url: string, init: RequestInit): Promise<Response> {
    const token = await this.currentToken();
    throwIfAborted(init.signal);
    const first = await this.transmit(url, withToken(init, token));
    if (first.status !== 401 || token === null) return first;
    const renewed = await this.renewal.renew(token);
    throwIfAborted(init.signal);
    if (renewed === null || renewed === token) return first;
    first.body?.cancel().catch(() => {});
    // The second answer is final, whatever it is: there is never a second renewal.
    return this.transmit(url, withToken(init, renewed));
  }

  private async parseJson(response: Response, signal?: AbortSignal | null): Promise<unknown> {
    try {
      return JSON.parse(await response.text());
    } catch {
      throwIfAborted(signal);
      throw new ApiError(this.silentText, response.status < 500 ? response.status : null);
    }
  }

  private async currentToken(): Promise<string | null> {
    try {
      return await this.tokens.getAccessToken();
    } catch {
      return null;
    }
  }

  private async transmit(url: string, init: RequestInit): Promise<Response> {
    throwIfAborted(init.signal);
    try {
      return await this.send(url, init);
    } catch {
      if (init.signal?.aborted) throw abortError();
      throw new ApiError(this.silentText, null);
    }
  }
}

function withToken(init: RequestInit, token: string | null): RequestInit {
  if (token === null) return init;
  const headers = new Headers(init.headers);
  headers.set("Authorization", `Bearer ${token}`);
  return { ...init, headers };
}

function isSuccess(response: Response): boolean {
  return response.status >= 200 && response.status <= 299;
}

function failure(body: unknown, response: Response): ApiError {
  const error = isPlainObject(body) ? body.error : undefined;
  if (typeof error === "string") return new ApiError(error, response.status, body);
  // HTTP/2 answers carry no status text; the status still says something.
  const message = response.statusText !== "" ? response.statusText : `Erreur ${response.status}`;
  return new ApiError(message, response.status, body);
}
