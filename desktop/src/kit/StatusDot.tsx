import "./statusDot.css";

type Props = {
  /** `down`, `warn`, `on`, or another state a module names (styled as neutral unless known). */
  state: string;
  /** Read by screen readers; the dot alone is decoration. */
  label?: string;
};

export function StatusDot({ state, label }: Props) {
  return (
    <span
      className="kit-dot"
      data-state={state}
      {...(label ? { role: "img", "aria-label": label } : { "aria-hidden": true })}
    />
  );
}
