/** The French name of each key of the engine's rule format, as an issue's path names it. */
const keyNames: Readonly<Record<string, string>> = {
  name: "nom",
  market: "marché",
  timeframe: "unité de temps",
  description: "description",
  sizing: "taille des positions",
  riskPct: "risque par trade",
  maxLeverage: "levier maximal",
  entries: "entrées",
  id: "identifiant",
  side: "sens",
  when: "conditions",
  judgment: "jugement",
  left: "terme de gauche",
  right: "terme de droite",
  op: "comparaison",
  trigger: "déclencheur",
  direction: "sens du déclenchement",
  level: "niveau",
  stop: "stop",
  target: "objectif",
  kind: "nature",
  percent: "pourcentage",
  period: "période",
  times: "multiple",
  exitWhen: "conditions de sortie",
  maxCandles: "durée maximale en bougies",
  candle: "bougie",
  indicator: "indicateur",
  line: "ligne",
  lines: "règles en français",
  ago: "décalage en bougies",
  band: "bande",
  fast: "période rapide",
  slow: "période lente",
  signal: "signal",
  source: "prix lu",
  stdDev: "écarts-types",
};

/** How one item of a list is named: "entrée 2", "condition 1"… */
const itemNames: Readonly<Record<string, string>> = {
  entries: "entrée",
  when: "condition",
  exitWhen: "condition de sortie",
};

/**
 * Where an issue of the rules lies, in French: "entries[0].when[1].left" reads
 * "entrée 1 › condition 2 › terme de gauche". An unknown key is quoted as it stands; the empty
 * path is the rules as a whole.
 */
export function issuePlace(path: string): string {
  if (path === "") return "les règles";
  const parts: string[] = [];
  for (const segment of path.split(".")) {
    const match = /^([^[\]]*)((?:\[\d+\])*)$/u.exec(segment);
    const key = match?.[1] ?? segment;
    const indexes = [...(match?.[2] ?? "").matchAll(/\[(\d+)\]/gu)].map((found) =>
      Number(found[1]),
    );
    const item = itemNames[key];
    if (item !== undefined && indexes.length > 0) {
      parts.push(`${item} ${(indexes[0] ?? 0) + 1}`);
      for (const index of indexes.slice(1)) parts.push(`n° ${index + 1}`);
      continue;
    }
    if (key !== "") parts.push(keyNames[key] ?? `« ${key} »`);
    for (const index of indexes) parts.push(`n° ${index + 1}`);
  }
  return parts.join(" › ");
}
