export type PlatformKind = "windows" | "phone" | "web" | "preview";

/** What the page knows about where it runs, read once at start. */
export interface PlatformInputs {
  /** The phone application's bridge reports a native platform. */
  readonly native: boolean;
  /** The page is served by the desktop shell. */
  readonly inApplication: boolean;
  /** Fixed when built; both false in this build. */
  readonly web: boolean;
  readonly phonePreview: boolean;
}

/** WebView2 reaches the shell's scheme as the first; WebKitGTK as the second. */
export const IN_APPLICATION_ORIGINS: readonly string[] = [
  "http://tavro.localhost",
  "tavro://localhost",
];

export function isInApplicationOrigin(origin: string): boolean {
  return IN_APPLICATION_ORIGINS.includes(origin);
}

export function decidePlatformKind(inputs: PlatformInputs): PlatformKind {
  if (inputs.web) return "web";
  if (inputs.native || inputs.phonePreview) return "phone";
  if (inputs.inApplication) return "windows";
  return "preview";
}

/** The phone frame replaces the desktop frame; a web build would add narrow screens. */
export function isNarrowLayout(inputs: PlatformInputs): boolean {
  return inputs.native || inputs.phonePreview;
}

interface PhoneBridge {
  isNativePlatform?: () => boolean;
}

/** The phone application injects its bridge as `Capacitor` before the page's script runs. */
export function readNativeBridge(scope: object = globalThis): boolean {
  const bridge = (scope as { Capacitor?: PhoneBridge }).Capacitor;
  try {
    return typeof bridge?.isNativePlatform === "function" && bridge.isNativePlatform() === true;
  } catch {
    return false;
  }
}
