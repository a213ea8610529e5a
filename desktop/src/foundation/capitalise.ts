/** Upper-cases the first character of a phrase that starts a sentence, with French rules. */
export function capitalise(phrase: string): string {
  const first = phrase.codePointAt(0);
  if (first === undefined) return phrase;
  const head = String.fromCodePoint(first);
  return head.toLocaleUpperCase("fr-FR") + phrase.slice(head.length);
}
