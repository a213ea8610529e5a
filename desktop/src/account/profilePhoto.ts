import { useSyncExternalStore } from "react";
import { accountSession } from "./account";
import type { AccountSession } from "./accountSession";
import { PhotoError, reducePhoto } from "./photoReduction";

const BUCKET = "avatars";
const SIGNED_SECONDS = 60;

export interface PhotoState {
  readonly owner: string | null;
  readonly address: string | null;
}

export const uploadFailedText =
  "La photo n'a pas pu être envoyée : vérifie la connexion, puis réessaie.";
export const removeFailedText =
  "La photo n'a pas pu être retirée : vérifie la connexion, puis réessaie.";

function photoPath(userId: string): string {
  return `${userId}/avatar.jpg`;
}

function statusOf(error: unknown): number | null {
  if (typeof error !== "object" || error === null) return null;
  const { status, statusCode } = error as { status?: unknown; statusCode?: unknown };
  if (typeof status === "number") return status;
  if (typeof statusCode === "string" && /^\d+$/u.test(statusCode)) return Number(statusCode);
  return null;
}

type Loaded = { kind: "picture"; blob: Blob } | { kind: "none" } | { kind: "transient" };

/** The signed-in user's profile photo, shared by the account page and the account menu. */
export class ProfilePhoto {
  private state: PhotoState = { owner: null, address: null };
  private readonly listeners = new Set<() => void>();
  private loads = 0;
  private retryArmed = false;
  private attached = false;

  constructor(private readonly session: AccountSession) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    this.attach();
    return () => {
      this.listeners.delete(listener);
    };
  };

  readonly read = (): PhotoState => this.state;

  /** Reduces and stores a picked picture; null on success, else the text of the failure. */
  async upload(file: Blob): Promise<string | null> {
    const owner = this.state.owner;
    const storage = this.session.storage();
    if (!owner || !storage) return uploadFailedText;
    let reduced: Blob;
    try {
      reduced = await reducePhoto(file);
    } catch (error) {
      return error instanceof PhotoError ? error.message : "Une erreur inattendue est survenue.";
    }
    try {
      const { error } = await storage.from(BUCKET).upload(photoPath(owner), reduced, {
        contentType: "image/jpeg",
        cacheControl: "60",
        upsert: true,
      });
      if (error) return uploadFailedText;
    } catch {
      return uploadFailedText;
    }
    this.loads += 1;
    this.show(owner, URL.createObjectURL(reduced));
    return null;
  }

  async remove(): Promise<string | null> {
    const owner = this.state.owner;
    const storage = this.session.storage();
    if (!owner || !storage) return removeFailedText;
    try {
      const { error } = await storage.from(BUCKET).remove([photoPath(owner)]);
      if (error) return removeFailedText;
    } catch {
      return removeFailedText;
    }
    this.loads += 1;
    this.show(owner, null);
    return null;
  }

  private attach(): void {
    if (this.attached) return;
    this.attached = true;
    const follow = () => {
      const account = this.session.getState();
      const id = account.status === "signed-in" ? account.user.id : null;
      if (id === this.state.owner) return;
      this.loads += 1;
      this.show(id, null);
      if (id !== null) void this.load(id);
    };
    this.session.subscribe(follow);
    follow();
  }

  private async load(owner: string): Promise<void> {
    const load = ++this.loads;
    const loaded = await this.fetchPhoto(owner);
    // An answer of an older load, or for a user who left, is dropped.
    if (load !== this.loads || this.state.owner !== owner) return;
    if (loaded.kind === "transient") return this.retryLater(owner);
    this.show(owner, loaded.kind === "picture" ? URL.createObjectURL(loaded.blob) : null);
  }

  private async fetchPhoto(owner: string): Promise<Loaded> {
    const storage = this.session.storage();
    if (!storage) return { kind: "none" };
    let address: string;
    try {
      const { data, error } = await storage
        .from(BUCKET)
        .createSignedUrl(photoPath(owner), SIGNED_SECONDS);
      if (error) {
        const status = statusOf(error);
        return status === null || status >= 500 ? { kind: "transient" } : { kind: "none" };
      }
      address = data.signedUrl;
    } catch {
      return { kind: "transient" };
    }
    try {
      const answer = await fetch(address);
      if (answer.status === 404) return { kind: "none" };
      if (!answer.ok) return { kind: "transient" };
      return { kind: "picture", blob: await answer.blob() };
    } catch {
      return { kind: "transient" };
    }
  }

  private retryLater(owner: string): void {
    if (this.retryArmed) return;
    this.retryArmed = true;
    const again = () => {
      if (document.visibilityState === "hidden") return;
      window.removeEventListener("online", again);
      document.removeEventListener("visibilitychange", again);
      this.retryArmed = false;
      if (this.state.owner === owner) void this.load(owner);
    };
    window.addEventListener("online", again);
    document.addEventListener("visibilitychange", again);
  }

  private show(owner: string | null, address: string | null): void {
    const previous = this.state.address;
    if (previous !== null && previous !== address) URL.revokeObjectURL(previous);
    this.state = { owner, address };
    for (const listener of [...this.listeners]) listener();
  }
}

export const profilePhoto = new ProfilePhoto(accountSession);

export function useProfilePhoto(): PhotoState {
  return useSyncExternalStore(profilePhoto.subscribe, profilePhoto.read);
}
