/** When a cancelled deletion was asked for, kept for the banner over the frame until dismissed. */
export class DeletionBanner {
  private at: number | null = null;
  private readonly listeners = new Set<() => void>();

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly get = (): number | null => this.at;

  set(at: number | null): void {
    this.at = at;
    for (const listener of [...this.listeners]) listener();
  }
}
