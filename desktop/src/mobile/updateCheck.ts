export interface UpdateOffer {
  readonly version: string;
  /** The download's address, on the manifest's own origin. */
  readonly url: string;
}

/**
 * Reads the update manifest of a build distributed outside a store: an offer when it names a
 * newer build, null for anything else (no setting, no answer, a manifest that does not read).
 */
export async function checkForUpdate(
  manifestSetting: string,
  installedBuild: number,
  fetchJson: (address: string) => Promise<unknown>,
): Promise<UpdateOffer | null> {
  let manifest: URL;
  try {
    manifest = new URL(manifestSetting);
  } catch {
    return null;
  }
  if (manifest.protocol !== "https:") return null;
  try {
    const body = await fetchJson(manifest.href);
    if (typeof body !== "object" || body === null || Array.isArray(body)) return null;
    const { version, versionCode, url } = body as Record<string, unknown>;
    if (typeof version !== "string" || typeof url !== "string") return null;
    if (typeof versionCode !== "number" || !Number.isSafeInteger(versionCode)) return null;
    const download = new URL(url, manifest);
    if (download.origin !== manifest.origin) return null;
    return versionCode > installedBuild ? { version, url: download.href } : null;
  } catch {
    return null;
  }
}
