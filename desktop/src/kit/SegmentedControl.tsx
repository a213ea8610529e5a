import { useLayoutEffect, useRef, useState } from "react";
import { isPhoneShell } from "./phoneShell";
import { scrollIntoStrip } from "./stripScroll";
import "./segmentedControl.css";

type Option<T extends string> = { value: T; label: string };

type Props<T extends string> = {
  label: string;
  options: readonly Option<T>[];
  value: T;
  onChange: (value: T) => void;
};

type Mark = { left: number; width: number };

/** Options side by side; the selection mark glides to the newly pressed option. */
export function SegmentedControl<T extends string>({ label, options, value, onChange }: Props<T>) {
  const group = useRef<HTMLFieldSetElement>(null);
  const [mark, setMark] = useState<Mark | null>(null);
  const [glides, setGlides] = useState(false);

  // biome-ignore lint/correctness/useExhaustiveDependencies: re-measured when the pressed option changes
  useLayoutEffect(() => {
    const element = group.current;
    const pressed = element?.querySelector<HTMLElement>("[aria-pressed='true']");
    if (!element || !pressed) {
      setMark(null);
      return;
    }
    // No glide in the phone's forms, where a segment change is a page change.
    const phone = isPhoneShell();
    setGlides(!phone && !element.closest(".kit-sheet"));
    // On the phone a long group scrolls sideways: the chosen option comes into view.
    if (phone) scrollIntoStrip(pressed);
    setMark({ left: pressed.offsetLeft, width: pressed.offsetWidth });
  }, [value]);

  return (
    <fieldset ref={group} aria-label={label} className="kit-segmented">
      {mark ? (
        <span
          className={`kit-segmented__mark${glides ? " is-gliding" : ""}`}
          style={{ transform: `translateX(${mark.left}px)`, width: mark.width }}
          aria-hidden="true"
        />
      ) : null}
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          aria-pressed={option.value === value}
          className="kit-segmented__option"
          onClick={() => onChange(option.value)}
        >
          {option.label}
        </button>
      ))}
    </fieldset>
  );
}
