// The in-house icon set: 24-unit square, stroke 1.5, round caps and joins, drawn in the current colour.
const circle = (cx: number, cy: number, r: number) =>
  `M${cx - r} ${cy}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0`;
const dot = (x: number, y: number) => `M${x} ${y}h.01`;

const drawings = {
  chevron: ["M6 9l6 6 6-6"],
  "chevron-left": ["M15 6l-6 6 6 6"],
  "chevron-right": ["M9 6l6 6-6 6"],
  arrow: ["M5 12h14", "M13 6l6 6-6 6"],
  "arrow-left": ["M19 12H5", "M11 6l-6 6 6 6"],
  "arrow-ur": ["M7 17L17 7", "M8 7h9v9"],
  download: ["M12 4v11", "M7 10l5 5 5-5", "M5 20h14"],
  play: ["M8 5.5v13l10.5-6.5z"],
  pause: ["M8 5v14", "M16 5v14"],
  next: ["M6 5.5v13l9-6.5z", "M18 5v14"],
  previous: ["M18 5.5v13l-9-6.5z", "M6 5v14"],
  restart: ["M4 12a8 8 0 1 0 2.34-5.66", "M4.5 4.5v4h4"],
  check: ["M5 12.5l4.5 4.5L19 7.5"],
  x: ["M6 6l12 12", "M18 6L6 18"],
  plus: ["M12 5v14", "M5 12h14"],
  pencil: ["M4 20l1-4L16 5l3 3L8 19z", "M14 7l3 3"],
  trash: ["M4 7h16", "M9 7V4.5h6V7", "M6.5 7l1 13h9l1-13", "M10 11v5", "M14 11v5"],
  clipboard: ["M9 4.5h6v3H9z", "M9 6H6.5v14.5h11V6H15"],
  "more-horizontal": [circle(6, 12, 1), circle(12, 12, 1), circle(18, 12, 1)],
  "arrow-up-down": ["M8 4v16", "M4.5 7.5L8 4l3.5 3.5", "M16 20V4", "M12.5 16.5L16 20l3.5-3.5"],
  filter: ["M4 5h16l-6 7.5V19l-4-2v-4.5z"],
  sliders: ["M4 7h9", "M17 7h3", "M15 5v4", "M4 17h3", "M11 17h9", "M9 15v4"],
  lock: ["M5.5 11h13v9h-13z", "M8 11V8a4 4 0 0 1 8 0v3"],
  shield: ["M12 3.5l7 2.5v5.5c0 4.5-3 7.5-7 9-4-1.5-7-4.5-7-9V6z"],
  eye: ["M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z", circle(12, 12, 3)],
  key: [circle(8, 15, 4), "M10.8 12.2L20 3", "M17 6l2.5 2.5", "M14.5 8.5l2 2"],
  file: ["M6 3.5h8l4 4v13H6z", "M14 3.5v4h4"],
  sheet: ["M4.5 4.5h15v15h-15z", "M4.5 9.5h15", "M4.5 14.5h15", "M10 4.5v15"],
  image: ["M4 5h16v14H4z", "M4 16l5-5 4 4 2-2 5 5", circle(15.5, 9, 1.5)],
  search: [circle(10.5, 10.5, 6.5), "M15.5 15.5L20 20"],
  sparkles: [
    "M10 3.5l1.6 4.9 4.9 1.6-4.9 1.6L10 16.5l-1.6-4.9L3.5 10l4.9-1.6z",
    "M18 14.5l.8 2.2 2.2.8-2.2.8-.8 2.2-.8-2.2-2.2-.8 2.2-.8z",
  ],
  bell: ["M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 2h-15z", "M10 20.5a2 2 0 0 0 4 0"],
  send: ["M20.5 3.5l-17 7 7 3 3 7z", "M20.5 3.5l-10 10"],
  mail: ["M3.5 6h17v12h-17z", "M3.5 6.5l8.5 6.5 8.5-6.5"],
  clock: [circle(12, 12, 8.5), "M12 7.5V12l3 2"],
  branch: ["M7 3.5v11", circle(7, 17.5, 2), circle(17, 6.5, 2), "M17 8.5c0 5-10 3-10 7"],
  power: ["M12 3.5v8", "M7 6.5a7.5 7.5 0 1 0 10 0"],
  user: [circle(12, 8, 3.5), "M5 20c.8-3.8 3.6-6 7-6s6.2 2.2 7 6"],
  camera: ["M4 7.5h3.5L9 5h6l1.5 2.5H20v11H4z", circle(12, 13, 3.5)],
  "log-out": ["M10 4.5H5v15h5", "M14 8l4 4-4 4", "M18 12H9"],
  settings: [
    "M20.48 10.55L20.48 13.45 18.4 13.98 17.93 15.13 19.02 16.96 16.96 19.02 15.13 17.93 13.98 18.4 13.45 20.48 10.55 20.48 10.02 18.4 8.87 17.93 7.04 19.02 4.98 16.96 6.07 15.13 5.6 13.98 3.52 13.45 3.52 10.55 5.6 10.02 6.07 8.87 4.98 7.04 7.04 4.98 8.87 6.07 10.02 5.6 10.55 3.52 13.45 3.52 13.98 5.6 15.13 6.07 16.96 4.98 19.02 7.04 17.93 8.87 18.4 10.02z",
    circle(12, 12, 2.75),
  ],
  list: ["M9 6.5h11", "M9 12h11", "M9 17.5h11", dot(4.5, 6.5), dot(4.5, 12), dot(4.5, 17.5)],
  globe: [circle(12, 12, 8.5), "M3.5 12h17", "M12 3.5c-3 3-3 14 0 17", "M12 3.5c3 3 3 14 0 17"],
  terminal: ["M3.5 5h17v14h-17z", "M7 9.5l3 2.5-3 2.5", "M12 15h5"],
  phone: ["M7.5 3h9v18h-9z", "M11 18h2"],
  cpu: [
    "M7 7h10v10H7z",
    "M10 10h4v4h-4z",
    "M10 3.5V7",
    "M14 3.5V7",
    "M10 17v3.5",
    "M14 17v3.5",
    "M3.5 10H7",
    "M3.5 14H7",
    "M17 10h3.5",
    "M17 14h3.5",
  ],
  database: [
    "M5 6c0-1.4 3.1-2.5 7-2.5s7 1.1 7 2.5-3.1 2.5-7 2.5S5 7.4 5 6z",
    "M5 6v12c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5V6",
    "M5 12c0 1.4 3.1 2.5 7 2.5s7-1.1 7-2.5",
  ],
  activity: ["M3.5 12h4L10 5l4 14 2.5-7h4"],
  alert: ["M12 4l9 15.5H3z", "M12 10v4", dot(12, 16.75)],
  info: [circle(12, 12, 8.5), "M12 11v5.5", dot(12, 7.75)],
  "eye-off": [
    "M4 4l16 16",
    "M9.9 5.8A9.6 9.6 0 0 1 12 5.5c6 0 9.5 6.5 9.5 6.5a16 16 0 0 1-2.6 3.4",
    "M6.4 7.6A15.6 15.6 0 0 0 2.5 12s3.5 6.5 9.5 6.5a9.4 9.4 0 0 0 4.3-1",
    "M9.9 9.9a3 3 0 0 0 4.2 4.2",
  ],
  layers: ["M12 4l8.5 4.5L12 13 3.5 8.5z", "M3.5 12.5L12 17l8.5-4.5", "M3.5 16.5L12 21l8.5-4.5"],
  copy: ["M8.5 8.5h11v11h-11z", "M15.5 8.5v-4h-11v11h4"],
  book: [
    "M4.5 5.5c2-1 5-1 7.5.5 2.5-1.5 5.5-1.5 7.5-.5v13c-2-1-5-1-7.5.5-2.5-1.5-5.5-1.5-7.5-.5z",
    "M12 6v13",
  ],
  ghost: [
    "M5.5 20.5V10a6.5 6.5 0 0 1 13 0v10.5l-2.2-1.6-2.1 1.6-2.2-1.6-2.2 1.6-2.1-1.6z",
    dot(9.5, 10.5),
    dot(14.5, 10.5),
  ],
  trending: ["M3.5 17l6-6 4 4 7-7.5", "M15 7.5h5.5V13"],
  sun: [
    circle(12, 12, 4),
    "M12 2.5v2",
    "M12 19.5v2",
    "M2.5 12h2",
    "M19.5 12h2",
    "M5.3 5.3l1.4 1.4",
    "M17.3 17.3l1.4 1.4",
    "M5.3 18.7l1.4-1.4",
    "M17.3 6.7l1.4-1.4",
  ],
  repeat: [
    "M4 11V9.5A2.5 2.5 0 0 1 6.5 7H20",
    "M16.5 3.5L20 7l-3.5 3.5",
    "M20 13v1.5a2.5 2.5 0 0 1-2.5 2.5H4",
    "M7.5 20.5L4 17l3.5-3.5",
  ],
  candles: ["M7 3.5v3", "M7 15.5v5", "M5 6.5h4v9H5z", "M17 5.5v4", "M17 17v3", "M15 9.5h4V17h-4z"],
  cap: [
    "M2.5 9.5L12 5l9.5 4.5L12 14z",
    "M6.5 11.5V16c1.5 1.5 3.5 2.2 5.5 2.2s4-.7 5.5-2.2v-4.5",
    "M21.5 9.5v5",
  ],
  message: ["M4 5h16v11H9l-5 4z"],
  wallet: ["M4 6.5h14.5v3", "M4 6.5v12h16v-9H4", dot(16, 14)],
  target: [circle(12, 12, 8.5), circle(12, 12, 5), circle(12, 12, 1.5)],
  percent: ["M18.5 5.5l-13 13", circle(7, 7, 2.5), circle(17, 17, 2.5)],
  gauge: ["M3.5 17.5a8.5 8.5 0 1 1 17 0", "M12 17.5l3.5-5"],
  menu: ["M4 6.5h16", "M4 12h16", "M4 17.5h16"],
  external: ["M13.5 4.5h6v6", "M19.5 4.5l-8 8", "M17.5 13.5v6h-13v-13h6"],
  command: [
    "M9 9h6v6H9z",
    "M9 9H7a2 2 0 1 1 2-2z",
    "M15 9V7a2 2 0 1 1 2 2z",
    "M15 15h2a2 2 0 1 1-2 2z",
    "M9 15v2a2 2 0 1 1-2-2z",
  ],
  windows: ["M4 4h7v7H4z", "M13 4h7v7h-7z", "M4 13h7v7H4z", "M13 13h7v7h-7z"],
} as const satisfies Record<string, readonly string[]>;

export type IconName = keyof typeof drawings;
export const iconNames = Object.keys(drawings) as IconName[];

type FrameProps = {
  size?: number | string;
  /** Announced to screen readers when given; without it the drawing is decoration. */
  title?: string | undefined;
  className?: string | undefined;
  /** The drawing's strokes, in the set's 24-unit square. */
  paths: readonly string[];
};

/** The set's frame around any drawing: also for the few drawn outside the set. */
export function IconFrame({ size = 16, title, className, paths }: FrameProps) {
  const labelled = title !== undefined && title !== "";
  return (
    <svg
      className={className}
      viewBox="0 0 24 24"
      width={size}
      height={size}
      fill="none"
      stroke="currentColor"
      strokeWidth={1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      focusable="false"
      role={labelled ? "img" : undefined}
      aria-label={labelled ? title : undefined}
      aria-hidden={labelled ? undefined : true}
    >
      {labelled ? <title>{title}</title> : null}
      {paths.map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}

type Props = {
  name: IconName;
  size?: number | string;
  /** Announced to screen readers when given; without it the icon is decoration. */
  title?: string;
  className?: string;
};

export function Icon({ name, size = 16, title, className }: Props) {
  return (
    <IconFrame
      className={`kit-icon${className ? ` ${className}` : ""}`}
      size={size}
      title={title}
      paths={drawings[name]}
    />
  );
}
