const LOOPBACK_HOSTS = new Set(["localhost", "127.0.0.1", "[::1]"]);

/** The origin is this computer's own loopback: what it serves stays on this computer. */
export function isLoopbackOrigin(origin: string | null): boolean {
  if (origin === null) return false;
  try {
    return LOOPBACK_HOSTS.has(new URL(origin).hostname);
  } catch {
    return false;
  }
}
