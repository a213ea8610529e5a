import { checkOrigin, isOwnPath } from "./origin";

/** Where requests may go, computed once at start. */
export interface RoutingContext {
  readonly pageOrigin: string;
  readonly nativeBuild: boolean;
  readonly apiOrigin: string | null;
  readonly serviceOrigins: readonly string[];
  readonly ownPathsChecked: boolean;
}

export type RouteDecision =
  | { readonly kind: "refused" }
  | {
      readonly kind: "fetch";
      readonly url: string;
      /** Carry the bearer token and allow its renewal. */
      readonly session: boolean;
      /** Send no cookies or other credentials. */
      readonly crossOrigin: boolean;
    };

export interface RoutingInputs {
  readonly pageOrigin: string;
  readonly inApplication: boolean;
  readonly nativeBuild: boolean;
  readonly apiOriginSetting: string;
  readonly copyOriginSetting: string;
}

export function buildRoutingContext(inputs: RoutingInputs): RoutingContext {
  // The API origin only applies inside the shell; elsewhere own paths go to the page's own server.
  const apiOrigin = inputs.inApplication ? checkOrigin(inputs.apiOriginSetting) : null;
  const copyOrigin = checkOrigin(inputs.copyOriginSetting);
  return {
    pageOrigin: inputs.pageOrigin,
    nativeBuild: inputs.nativeBuild,
    apiOrigin,
    serviceOrigins: copyOrigin === null ? [] : [copyOrigin],
    // Would hold only for a remote service reached without an API origin, which no build has.
    ownPathsChecked: false,
  };
}

export function isRemote(context: RoutingContext): boolean {
  return context.apiOrigin !== null;
}

/** The prefix of copy-service paths: empty when they are own paths, null when there is no copy service. */
export function copyServiceBase(context: RoutingContext, copyOriginSetting: string): string | null {
  if (context.apiOrigin !== null) return "";
  const origin = checkOrigin(copyOriginSetting);
  return origin === null ? null : origin.replace(/\/+$/, "");
}

export function routeRequest(context: RoutingContext, address: string): RouteDecision {
  if (isOwnPath(address)) {
    if (context.apiOrigin !== null) {
      return { kind: "fetch", url: context.apiOrigin + address, session: true, crossOrigin: true };
    }
    if (context.nativeBuild) return { kind: "refused" };
    return { kind: "fetch", url: address, session: context.ownPathsChecked, crossOrigin: false };
  }
  let resolved: URL;
  try {
    resolved = new URL(address, `${context.pageOrigin}/`);
  } catch {
    return { kind: "fetch", url: address, session: false, crossOrigin: true };
  }
  const origin = resolved.origin;
  const samePage = origin === context.pageOrigin;
  const session =
    (!context.nativeBuild && context.ownPathsChecked && samePage) ||
    origin === context.apiOrigin ||
    context.serviceOrigins.includes(origin);
  return { kind: "fetch", url: resolved.href, session, crossOrigin: !samePage };
}
