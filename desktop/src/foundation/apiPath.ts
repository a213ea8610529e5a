export type PathValue = string | number;

/**
 * Builds a service path whose inserted values are each one percent-encoded segment, so an id from
 * data can never add segments, a query or a fragment: apiPath`/api/rules/${id}/versions`.
 */
export function apiPath(strings: TemplateStringsArray, ...values: readonly PathValue[]): string {
  let path = strings[0] ?? "";
  values.forEach((value, index) => {
    path += pathSegment(value) + (strings[index + 1] ?? "");
  });
  return path;
}

export function pathSegment(value: PathValue): string {
  const segment = String(value);
  // "." and ".." survive encoding and would climb the path once resolved.
  if (segment === "." || segment === "..") return segment === "." ? "%2E" : "%2E%2E";
  return encodeURIComponent(segment);
}
