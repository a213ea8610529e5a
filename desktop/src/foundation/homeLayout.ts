export const HOME_BLOCK_IDS = ["watchlist", "summary", "agenda", "market", "news"] as const;

export type HomeBlockId = (typeof HOME_BLOCK_IDS)[number];

export const HOME_BLOCK_TITLES: Readonly<Record<HomeBlockId, string>> = {
  watchlist: "Ma liste",
  summary: "Le point du jour",
  agenda: "À suivre",
  market: "Le marché · 24 h",
  news: "Actualités",
};

export interface HomeLayout {
  readonly order: readonly HomeBlockId[];
  readonly hidden: readonly HomeBlockId[];
}

export const DEFAULT_HOME_LAYOUT: HomeLayout = { order: HOME_BLOCK_IDS, hidden: [] };

export function isHomeBlockId(value: unknown): value is HomeBlockId {
  return typeof value === "string" && (HOME_BLOCK_IDS as readonly string[]).includes(value);
}

function knownOnce(value: unknown): HomeBlockId[] {
  if (!Array.isArray(value)) return [];
  const ids: HomeBlockId[] = [];
  for (const item of value) if (isHomeBlockId(item) && !ids.includes(item)) ids.push(item);
  return ids;
}

export function normaliseHomeLayout(value: unknown): HomeLayout {
  const stored = typeof value === "object" && value !== null && !Array.isArray(value) ? value : {};
  const { order: storedOrder, hidden: storedHidden } = stored as Record<string, unknown>;
  const order = knownOnce(storedOrder);
  for (const id of HOME_BLOCK_IDS) if (!order.includes(id)) order.push(id);
  const hidden = knownOnce(storedHidden);
  // Everything hidden would leave the page empty: show everything again.
  return { order, hidden: hidden.length >= order.length ? [] : hidden };
}

export function visibleBlocks(layout: HomeLayout): HomeBlockId[] {
  return layout.order.filter((id) => !layout.hidden.includes(id));
}

export function moveBlock(layout: HomeLayout, block: HomeBlockId, step: number): HomeLayout {
  const from = layout.order.indexOf(block);
  const to = from + step;
  if (from < 0 || to < 0 || to >= layout.order.length) return layout;
  const order = layout.order.filter((id) => id !== block);
  order.splice(to, 0, block);
  return { order, hidden: layout.hidden };
}

export function showBlock(layout: HomeLayout, block: HomeBlockId, show: boolean): HomeLayout {
  if (show) return { order: layout.order, hidden: layout.hidden.filter((id) => id !== block) };
  if (layout.hidden.includes(block)) return layout;
  const visible = visibleBlocks(layout);
  if (visible.length === 1 && visible[0] === block) return layout;
  return { order: layout.order, hidden: [...layout.hidden, block] };
}

export function isDefaultHomeLayout(layout: HomeLayout): boolean {
  return (
    layout.hidden.length === 0 &&
    layout.order.length === HOME_BLOCK_IDS.length &&
    layout.order.every((id, index) => id === HOME_BLOCK_IDS[index])
  );
}
