/** How an account signs in. */
export type Way = "email" | "google" | "apple" | "other";

/** The account as the interface knows it, mapped once from the auth service's user object. */
export interface UserRecord {
  readonly id: string;
  readonly email: string;
  readonly way: Way;
  readonly name: string | null;
  readonly createdAt: string | null;
  readonly lastSignInAt: string | null;
  readonly ways: readonly Exclude<Way, "other">[];
  readonly lastWay: Way;
  readonly passwordSetAt: string | null;
}

type Loose = Record<string, unknown>;

function objectOf(value: unknown): Loose {
  return typeof value === "object" && value !== null && !Array.isArray(value)
    ? (value as Loose)
    : {};
}

function textOr<T>(value: unknown, fallback: T): string | T {
  return typeof value === "string" ? value : fallback;
}

export function wayOf(provider: unknown): Way {
  return provider === "email" || provider === "google" || provider === "apple" ? provider : "other";
}

function nameOf(meta: Loose): string | null {
  const raw =
    typeof meta.full_name === "string"
      ? meta.full_name
      : typeof meta.name === "string"
        ? meta.name
        : "";
  const name = raw.trim();
  return name === "" ? null : name;
}

function waysOf(app: Loose, way: Way): Exclude<Way, "other">[] {
  const providers: unknown[] = Array.isArray(app.providers) ? app.providers : [way];
  const ways: Exclude<Way, "other">[] = [];
  for (const provider of providers) {
    const mapped = wayOf(provider);
    if (mapped !== "other" && !ways.includes(mapped)) ways.push(mapped);
  }
  return ways;
}

function lastWayOf(identities: unknown, way: Way): Way {
  if (!Array.isArray(identities)) return way;
  let latest: { at: number; way: Way } | null = null;
  for (const item of identities) {
    const identity = objectOf(item);
    if (typeof identity.last_sign_in_at !== "string") continue;
    const at = Date.parse(identity.last_sign_in_at);
    // Only strictly later wins, so the first of equal times stays.
    if (latest === null || at > latest.at || (Number.isNaN(latest.at) && !Number.isNaN(at))) {
      latest = { at, way: wayOf(identity.provider) };
    }
  }
  return latest?.way ?? way;
}

export function userRecordOf(user: unknown): UserRecord {
  const raw = objectOf(user);
  const app = objectOf(raw.app_metadata);
  const meta = objectOf(raw.user_metadata);
  const way = wayOf(app.provider);
  return {
    id: textOr(raw.id, ""),
    email: textOr(raw.email, ""),
    way,
    name: nameOf(meta),
    createdAt: textOr(raw.created_at, null),
    lastSignInAt: textOr(raw.last_sign_in_at, null),
    ways: waysOf(app, way),
    lastWay: lastWayOf(raw.identities, way),
    passwordSetAt: textOr(meta.tavro_password_set_at, null),
  };
}
