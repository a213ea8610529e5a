import { errorText } from "../foundation/errorText";

// Long lists address entries by index; the first page (indexes 0 to 99) is the query's answer.

export const PAGE_SIZE = 100;

/** The pages that cover indexes `start` to `end` (exclusive) within `total`. */
export function pagesFor(start: number, end: number, total: number): number[] {
  const last = Math.min(end, total) - 1;
  if (last < start || start < 0) return [];
  const pages: number[] = [];
  for (let p = Math.floor(start / PAGE_SIZE); p <= Math.floor(last / PAGE_SIZE); p += 1)
    pages.push(p);
  return pages;
}

/**
 * The page table of one result: each page is asked once; a failed page is forgotten, and asked
 * again only when the range needed changes (never on every render, which would hammer a service
 * that keeps failing).
 */
export class PageTable<T> {
  private readonly pages = new Map<number, T[] | "asked">();
  private failedRange: string | null = null;
  error: string | null = null;

  constructor(
    first: T[],
    private readonly total: number,
    private readonly ask: (page: number) => Promise<T[]>,
    private readonly changed: () => void,
  ) {
    this.pages.set(0, first);
  }

  /** The entry at an index, or undefined while its page has not arrived. */
  at(index: number): T | undefined {
    const page = this.pages.get(Math.floor(index / PAGE_SIZE));
    return Array.isArray(page) ? page[index % PAGE_SIZE] : undefined;
  }

  need(start: number, end: number): void {
    const range = `${start}:${end}`;
    if (this.failedRange === range) return;
    this.failedRange = null;
    for (const page of pagesFor(start, end, this.total)) {
      if (this.pages.has(page)) continue;
      this.pages.set(page, "asked");
      this.ask(page).then(
        (entries) => {
          this.pages.set(page, entries);
          this.error = null;
          this.changed();
        },
        (error: unknown) => {
          if (error instanceof DOMException && error.name === "AbortError") return;
          this.pages.delete(page);
          this.failedRange = range;
          this.error = errorText(error);
          this.changed();
        },
      );
    }
  }
}
