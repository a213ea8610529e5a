import katex from "katex";
import "katex/dist/katex.min.css";
import { type ReactNode, useLayoutEffect, useRef, useState } from "react";
import type { Block, Inline } from "./courseDocument";

/** A formula's markup, or null when the renderer refuses it. Untrusted input: no links, no HTML. */
export function formulaMarkup(tex: string, display: boolean): string | null {
  try {
    return katex.renderToString(tex, {
      displayMode: display,
      output: "htmlAndMathml",
      throwOnError: true,
      trust: false,
      strict: "ignore",
    });
  } catch {
    return null;
  }
}

function Formula({ tex, display }: { tex: string; display: boolean }) {
  const markup = formulaMarkup(tex, display);
  if (markup === null) {
    return (
      <span className="cr-formula-error">
        <code>{tex}</code> <span>Formule illisible</span>
      </span>
    );
  }
  // KaTeX's own markup from a formula rendered without trust: no link or HTML feature passes.
  return display ? (
    // biome-ignore lint/security/noDangerouslySetInnerHtml: KaTeX output, rendered untrusted
    <div className="cr-formula" dangerouslySetInnerHTML={{ __html: markup }} />
  ) : (
    // biome-ignore lint/security/noDangerouslySetInnerHtml: KaTeX output, rendered untrusted
    <span className="cr-inline-formula" dangerouslySetInnerHTML={{ __html: markup }} />
  );
}

/** A frame that scrolls sideways and, only when its content overflows, can be focused. */
function ScrollFrame({ label, children }: { label: string; children: ReactNode }) {
  const ref = useRef<HTMLDivElement>(null);
  const [overflows, setOverflows] = useState(false);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => setOverflows(element.scrollWidth > element.clientWidth + 1);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return (
    <div
      ref={ref}
      className="cr-scroll"
      {...(overflows ? { tabIndex: 0, role: "group", "aria-label": label } : {})}
    >
      {children}
    </div>
  );
}

export function InlineContent({ content }: { content: readonly Inline[] }) {
  return (
    <>
      {content.map((e, i) => {
        const key = `${i}-${e.t}`;
        switch (e.t) {
          case "text":
            return <span key={key}>{e.text}</span>;
          case "strong":
            return (
              <strong key={key}>
                <InlineContent content={e.c} />
              </strong>
            );
          case "emph":
            return (
              <em key={key}>
                <InlineContent content={e.c} />
              </em>
            );
          case "math":
            return <Formula key={key} tex={e.tex} display={false} />;
          case "break":
            return <br key={key} />;
        }
        return null;
      })}
    </>
  );
}

const ALIGN: Record<string, "center" | "right" | undefined> = { center: "center", right: "right" };

function BlockView({ block }: { block: Block }) {
  switch (block.t) {
    case "heading": {
      const content = (
        <>
          {block.number} <InlineContent content={block.c} />
        </>
      );
      return block.level === 2 ? (
        <h2 id={`cr-${block.anchor}`} className="cr-heading" tabIndex={-1}>
          {content}
        </h2>
      ) : (
        <h3 id={`cr-${block.anchor}`} className="cr-heading" tabIndex={-1}>
          {content}
        </h3>
      );
    }
    case "paragraph":
      return (
        <p>
          <InlineContent content={block.c} />
        </p>
      );
    case "list": {
      const items = block.items.map((item, i) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: items have no identity but their place
        <li key={i}>
          <Blocks blocks={item} />
        </li>
      ));
      return block.ordered ? <ol start={block.start}>{items}</ol> : <ul>{items}</ul>;
    }
    case "table":
      return (
        <ScrollFrame label="Tableau, défilable">
          <table className="cr-table">
            {block.head.length > 0 && (
              <thead>
                <tr>
                  {block.head.map((cell, i) => (
                    // biome-ignore lint/suspicious/noArrayIndexKey: columns are positions
                    <th key={i} style={{ textAlign: ALIGN[block.align[i] ?? ""] }}>
                      <InlineContent content={cell} />
                    </th>
                  ))}
                </tr>
              </thead>
            )}
            <tbody>
              {block.rows.map((row, r) => (
                // biome-ignore lint/suspicious/noArrayIndexKey: rows are positions
                <tr key={r}>
                  {row.map((cell, i) => (
                    // biome-ignore lint/suspicious/noArrayIndexKey: columns are positions
                    <td key={i} style={{ textAlign: ALIGN[block.align[i] ?? ""] }}>
                      <InlineContent content={cell} />
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </ScrollFrame>
      );
    case "math":
      return (
        <ScrollFrame label="Formule, défilable">
          <Formula tex={block.tex} display={true} />
        </ScrollFrame>
      );
    case "box":
      if (block.kind === "centre")
        return (
          <div className="cr-centre">
            <Blocks blocks={block.c} />
          </div>
        );
      return block.kind === "encadre" ? (
        <aside className="cr-box" aria-label="Encadré">
          <p className="cr-box-label">Encadré</p>
          <Blocks blocks={block.c} />
        </aside>
      ) : (
        <aside className="cr-box cr-warning" aria-label="Attention">
          <p className="cr-box-label">
            <span aria-hidden="true">⚠</span> Attention
          </p>
          <Blocks blocks={block.c} />
        </aside>
      );
    case "rule":
      return <hr />;
  }
  return null;
}

export function Blocks({ blocks }: { blocks: readonly Block[] }) {
  return (
    <>
      {blocks.map((block, i) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: a document's blocks are positions
        <BlockView key={i} block={block} />
      ))}
    </>
  );
}
