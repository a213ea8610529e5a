import type { ElementType } from "react";
import { useTypingReveal } from "./typingReveal";

type Props = { text: string; as?: ElementType; className?: string; charsPerFrame?: number };

/**
 * The shared typing effect: the text appears progressively for the eye, while screen readers get
 * the whole text at once from a hidden copy.
 */
export function TypingText({ text, as: Tag = "span", className, charsPerFrame }: Props) {
  const shown = useTypingReveal(text, charsPerFrame);
  return (
    <Tag className={`kit-typing${className ? ` ${className}` : ""}`}>
      <span aria-hidden="true">{text.slice(0, shown)}</span>
      <span className="visually-hidden">{text}</span>
    </Tag>
  );
}
