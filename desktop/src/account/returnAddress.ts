export const returnAddress = "tavro://auth/callback";
export const providerReturnKey = "tavro-account-provider-return";
export const providerReturnLifeMs = 600000;
const longestValue = 1000;

export interface ReturnParameters {
  readonly code: string | null;
  readonly error: string | null;
  readonly errorCode: string | null;
  readonly errorDescription: string | null;
}

/** The sign-in parameters of a `tavro://auth/callback` address, or null when it is not such a return. */
export function parseReturnAddress(address: string): ReturnParameters | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return null;
  }
  if (`${url.protocol}//${url.host}${url.pathname}` !== returnAddress) return null;
  const fragment = new URLSearchParams(url.hash.replace(/^#/, ""));
  const take = (key: string) => url.searchParams.get(key) ?? fragment.get(key);
  const values = [
    take("code"),
    take("error"),
    take("error_code"),
    take("error_description"),
  ] as const;
  if (values.every((v) => v === null) || values.some((v) => v !== null && v.length > longestValue))
    return null;
  return { code: values[0], error: values[1], errorCode: values[2], errorDescription: values[3] };
}

export interface ProviderReturn {
  readonly flowId: string | null;
  readonly since: number;
}

/** The stored pending browser sign-in, when it parses and is still within its life. */
export function validProviderReturn(stored: string | null, now: number): ProviderReturn | null {
  if (stored === null) return null;
  try {
    const value: unknown = JSON.parse(stored);
    if (typeof value !== "object" || value === null) return null;
    const { flowId, since } = value as { flowId?: unknown; since?: unknown };
    if (typeof since !== "number" || !Number.isFinite(since)) return null;
    const age = now - since;
    if (age < 0 || age > providerReturnLifeMs) return null;
    return { flowId: typeof flowId === "string" ? flowId : null, since };
  } catch {
    return null;
  }
}
