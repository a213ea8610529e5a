/** "claude-sonnet-4-5" reads "Claude Sonnet 4.5"; any other identifier is shown as it is. */
export function modelName(model: string): string {
  const match = /^claude-([a-z]+)-(\d+)-(\d+)$/u.exec(model);
  if (!match) return model;
  const [, family = "", major, minor] = match;
  return `Claude ${family.charAt(0).toUpperCase()}${family.slice(1)} ${major}.${minor}`;
}
