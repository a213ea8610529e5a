/** Never resolves: the reserved `.invalid` domain only serves to tell own paths apart. */
export const PROBE_ORIGIN = "https://probe.tavro.invalid";

/** A configured service origin: a bare https origin, nothing more. Anything else is no origin. */
export function checkOrigin(setting: string | null | undefined): string | null {
  const trimmed = (setting ?? "").trim();
  if (trimmed === "") return null;
  let url: URL;
  try {
    url = new URL(trimmed);
  } catch {
    return null;
  }
  if (url.protocol !== "https:") return null;
  if (url.username !== "" || url.password !== "") return null;
  if (url.pathname !== "/" || url.search !== "" || url.hash !== "") return null;
  // An empty "?" or "#" leaves search and hash empty yet still changes the address.
  if (trimmed.includes("?") || trimmed.includes("#")) return null;
  return url.origin;
}

/** A path on the page's own service: it starts with "/" and cannot leave the origin it is put on. */
export function isOwnPath(address: string): boolean {
  if (!address.startsWith("/")) return false;
  try {
    return new URL(address, PROBE_ORIGIN).origin === PROBE_ORIGIN;
  } catch {
    return false;
  }
}
