/** The rules in French, numbered 01, 02… */
export function RuleLines({ lines }: { lines: readonly string[] }) {
  return (
    <ol className="strategy-lines">
      {lines.map((line, index) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: lines repeat, their place is their identity
        <li key={index} className="strategy-lines__line">
          <span className="strategy-lines__number figure" aria-hidden="true">
            {String(index + 1).padStart(2, "0")}
          </span>
          <span>{line}</span>
        </li>
      ))}
    </ol>
  );
}
