import { Dialog } from "../../kit/Dialog";
import type { JournalOverview } from "../journalRecords";
import { CategoriesPanel } from "../templates/CategoriesPanel";
import { SettingsPanel } from "../templates/SettingsPanel";
import { LEAVE_TEXT, TemplatesPanel } from "../templates/TemplatesPanel";
import { type EditorRequest, EntryEditor, type StrategyChoice } from "./EntryEditor";
import { TrashPanel } from "./TrashPanel";
import "./journalForms.css";

export type Overlay =
  | { kind: "editor"; request: EditorRequest }
  | { kind: "templates"; start: string | null }
  | { kind: "categories"; start: string | null }
  | { kind: "trash" }
  | { kind: "settings" };

interface Props {
  readonly overlay: Overlay;
  readonly overview: JournalOverview;
  readonly timeZone: string;
  readonly refresh: number;
  readonly lastTemplateId: string | null;
  readonly strategies: StrategyChoice[] | null;
  readonly onReload: () => void;
  readonly onClose: () => void;
  readonly onOpen: (next: Overlay) => void;
  /** Closes the overlay for the imports panel (an entry's import fact links to it). */
  readonly onOpenImports?: () => void;
  readonly onTemplateUsed: (id: string) => void;
  /** The open form reports whether leaving it needs the question. */
  readonly onDirty: (dirty: boolean) => void;
  readonly isDirty: () => boolean;
  readonly onStartReview?: (entryId: string) => void;
}

/** The one overlay of the journal page: the entry editor or a wide panel. */
export function JournalOverlay(p: Props) {
  const { overlay } = p;
  const canClose = () => !p.isDirty() || window.confirm(LEAVE_TEXT);
  if (overlay.kind === "editor")
    return (
      <EntryEditor
        key={JSON.stringify(overlay.request)}
        request={overlay.request}
        overview={p.overview}
        timeZone={p.timeZone}
        lastTemplateId={p.lastTemplateId}
        strategies={p.strategies}
        refresh={p.refresh}
        onReload={p.onReload}
        onClose={p.onClose}
        onOpen={(next) =>
          p.onOpen(
            next === "new-template"
              ? { kind: "templates", start: "new" }
              : { kind: "editor", request: next },
          )
        }
        onTemplateUsed={p.onTemplateUsed}
        onOpenImports={p.onOpenImports}
        onDirty={p.onDirty}
        {...(p.onStartReview ? { onStartReview: p.onStartReview } : {})}
      />
    );
  const heads = {
    templates: ["Modèles", "Modèles d'entrée"],
    categories: ["Catégories", "Tes catégories"],
    trash: ["Corbeille", "Entrées à la corbeille"],
    settings: ["Réglages", "Réglages du journal"],
  } as const;
  const [eyebrow, title] = heads[overlay.kind];
  return (
    <Dialog
      title={title}
      eyebrow={eyebrow}
      size="wide"
      closeLabel={overlay.kind === "templates" ? "Fermer les modèles" : undefined}
      onClose={p.onClose}
      canClose={canClose}
    >
      {overlay.kind === "templates" ? (
        <TemplatesPanel
          overview={p.overview}
          start={overlay.start}
          refresh={p.refresh}
          onReload={p.onReload}
          onDirty={p.onDirty}
        />
      ) : overlay.kind === "categories" ? (
        <CategoriesPanel
          overview={p.overview}
          start={overlay.start}
          timeZone={p.timeZone}
          refresh={p.refresh}
          onReload={p.onReload}
          onDirty={p.onDirty}
        />
      ) : overlay.kind === "trash" ? (
        <TrashPanel
          timeZone={p.timeZone}
          refresh={p.refresh}
          onReload={p.onReload}
          onOpenEntry={(id) => p.onOpen({ kind: "editor", request: { kind: "entry", id } })}
        />
      ) : (
        <SettingsPanel
          overview={p.overview}
          timeZone={p.timeZone}
          refresh={p.refresh}
          onReload={p.onReload}
          onOpenTrash={() => p.onOpen({ kind: "trash" })}
        />
      )}
    </Dialog>
  );
}
