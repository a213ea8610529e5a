import { isLoopbackOrigin } from "./loopbackOrigin";
import {
  decidePlatformKind,
  isInApplicationOrigin,
  isNarrowLayout,
  type PlatformKind,
} from "./platformKind";
import { buildRoutingContext, copyServiceBase, isRemote, type RoutingContext } from "./routing";
import { type Wording, wordingFor } from "./wording";

/** Everything decided once at start about where the interface runs. */
export interface Platform {
  readonly kind: PlatformKind;
  /** The service is remote: an API origin was found. */
  readonly remote: boolean;
  /** The phone frame instead of the desktop frame. */
  readonly narrowLayout: boolean;
  readonly wording: Wording;
  readonly routing: RoutingContext;
  /** Prefix of copy-service paths; null when there is no copy service. */
  readonly copyServiceBase: string | null;
  readonly previewWithoutService: boolean;
  readonly notPhone: boolean;
}

export interface PlatformStartInputs {
  readonly pageOrigin: string;
  readonly native: boolean;
  readonly web: boolean;
  readonly phonePreview: boolean;
  readonly apiOriginSetting: string;
  readonly copyOriginSetting: string;
}

export function startPlatform(inputs: PlatformStartInputs): Platform {
  const inApplication = isInApplicationOrigin(inputs.pageOrigin);
  const flags = {
    native: inputs.native,
    inApplication,
    web: inputs.web,
    phonePreview: inputs.phonePreview,
  };
  const kind = decidePlatformKind(flags);
  const routing = buildRoutingContext({
    pageOrigin: inputs.pageOrigin,
    inApplication,
    nativeBuild: inputs.native,
    apiOriginSetting: inputs.apiOriginSetting,
    copyOriginSetting: inputs.copyOriginSetting,
  });
  const remote = isRemote(routing);
  // The place phrases say where the data lives: a service on this computer's loopback (the local
  // engine) keeps it here, however the calls are routed.
  const dataElsewhere = remote && !isLoopbackOrigin(routing.apiOrigin);
  return Object.freeze({
    kind,
    remote,
    narrowLayout: isNarrowLayout(flags),
    wording: wordingFor(kind, dataElsewhere),
    routing,
    copyServiceBase: copyServiceBase(routing, inputs.copyOriginSetting),
    previewWithoutService: kind === "preview" && !remote,
    notPhone: kind !== "phone",
  });
}
