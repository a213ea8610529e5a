import { useEffect, useState } from "react";
import { isApiError } from "../../foundation/apiError";
import { useServiceFile } from "../../kit/fileLoader";
import { Icon } from "../../kit/icons";
import type { AgentFile } from "../../maker";
import { strategyFilePath } from "../strategyCalls";
import { UnshownFileType } from "./shownMediaType";
import { downloadFrom, framesShowObjectAddresses, strategyFiles } from "./strategyFiles";

function failureText(error: unknown): string {
  if (error instanceof UnshownFileType) {
    return "Ce fichier ne s'affiche pas ici : son type n'est pas de ceux que Tavro montre.";
  }
  return isApiError(error) && error.status === 404
    ? "Fichier introuvable."
    : "Le fichier n'a pas pu être lu.";
}

function PlainText({ url }: { url: string }) {
  const [content, setContent] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    fetch(url)
      .then((answer) => answer.text())
      .then((text) => {
        if (live) setContent(text);
      })
      .catch(() => {
        if (live) setContent("");
      });
    return () => {
      live = false;
    };
  }, [url]);
  if (content === null) return <p role="status">Chargement…</p>;
  return <pre className="strategy-file__text">{content}</pre>;
}

type Props = {
  strategyId: string;
  file: AgentFile;
  page: number | null;
  large?: boolean;
};

/** A file's content: PDF at its page, image, or plain text; only allow-listed bytes get this far. */
export function FilePreview({ strategyId, file, page, large = false }: Props) {
  const { state } = useServiceFile<HTMLDivElement>(
    strategyFiles,
    strategyFilePath(strategyId, file.id),
    false,
  );
  if (state.kind === "idle" || state.kind === "loading") return <p role="status">Chargement…</p>;
  if (state.kind === "failed")
    return <p className="strategies-problem">{failureText(state.error)}</p>;
  const download = (
    <button type="button" className="kit-button" onClick={() => downloadFrom(state.url, file.name)}>
      <Icon name="download" /> Télécharger
    </button>
  );
  if (file.kind === "image") {
    return (
      <img
        className={`strategy-file__image${large ? " is-large" : ""}`}
        src={state.url}
        alt={file.name}
      />
    );
  }
  if (file.kind === "text") return <PlainText url={state.url} />;
  if (!framesShowObjectAddresses()) {
    return (
      <div className="strategy-file__pdf-out">
        <p>Le PDF ne s'affiche pas dans cette fenêtre : télécharge-le pour le lire.</p>
        {download}
      </div>
    );
  }
  return (
    <div className="strategy-file__pdf">
      <object
        className={`strategy-file__frame${large ? " is-large" : ""}`}
        data={page !== null ? `${state.url}#page=${page}` : state.url}
        type="application/pdf"
        aria-label={file.name}
      >
        <p>Le PDF ne s'affiche pas ici.</p>
        {download}
      </object>
    </div>
  );
}

/** The download button of a shown file, for the larger view. */
export function FileDownload({ strategyId, file }: { strategyId: string; file: AgentFile }) {
  const { state } = useServiceFile<HTMLDivElement>(
    strategyFiles,
    strategyFilePath(strategyId, file.id),
    false,
  );
  return (
    <button
      type="button"
      className="kit-button"
      disabled={state.kind !== "ready"}
      onClick={() => state.kind === "ready" && downloadFrom(state.url, file.name)}
    >
      <Icon name="download" /> Télécharger
    </button>
  );
}
