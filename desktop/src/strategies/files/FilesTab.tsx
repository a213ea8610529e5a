import { useEffect, useState } from "react";
import { errorText } from "../../foundation/errorText";
import { apiClient } from "../../foundation/service";
import { DeleteConfirm } from "../../kit/DeleteConfirm";
import { Dialog } from "../../kit/Dialog";
import { byteSize } from "../../kit/formats/byteSize";
import { dayMonth, hourMinute } from "../../kit/formats/dayTime";
import type { PollHandle } from "../../kit/poller";
import { SkeletonText } from "../../kit/Skeleton";
import type { AgentFile, AgentState } from "../../maker";
import { deleteStrategyFile } from "../strategyCalls";
import { fileKindLabel } from "../strategyLabels";
import { FileDownload, FilePreview } from "./FilePreview";

type Props = {
  strategyId: string;
  conversation: PollHandle<AgentState>;
  request: { fileId: string; page: number | null } | null;
  onOpenMaker: () => void;
};

function FileDeletion({
  strategyId,
  file,
  onDeleted,
}: {
  strategyId: string;
  file: AgentFile;
  onDeleted: () => void;
}) {
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  return (
    <DeleteConfirm
      key={file.id}
      label="Supprimer ce fichier"
      busy={busy}
      problem={problem}
      onConfirm={() => {
        setBusy(true);
        setProblem(null);
        deleteStrategyFile(apiClient, strategyId, file.id).then(onDeleted, (error: unknown) => {
          setBusy(false);
          setProblem(errorText(error));
        });
      }}
    >
      <p>
        Supprimer « {file.name} » ({file.id}) des fichiers de la stratégie ?{" "}
        {file.sent
          ? "L'agent l'a déjà lu : il reste dans votre discussion, qui garde ce qu'il a reçu ; seule la suppression de la stratégie l'efface tout à fait."
          : "L'agent ne l'a pas encore lu : il ne le lira pas."}
      </p>
    </DeleteConfirm>
  );
}

export function FilesTab({ strategyId, conversation, request, onOpenMaker }: Props) {
  const state = conversation.value;
  const [selected, setSelected] = useState<{ fileId: string; page: number | null } | null>(request);
  const [large, setLarge] = useState(false);
  useEffect(() => {
    if (request) setSelected(request);
  }, [request]);

  if (state === undefined) {
    return conversation.error !== null ? (
      <p className="strategies-problem">{errorText(conversation.error)}</p>
    ) : (
      <SkeletonText lines={4} />
    );
  }
  if (state.files.length === 0) {
    return (
      <div className="strategy-files__none">
        <p title="« Joindre des fichiers », un glisser-déposer, ou une capture collée dans ton message : PDF, captures, notes.">
          Aucun fichier pour l'instant : ils se joignent dans la discussion avec l'agent.
        </p>
        <button type="button" className="kit-link-button" onClick={onOpenMaker}>
          Joindre des fichiers dans Rododizud Azaze
        </button>
      </div>
    );
  }
  const file =
    state.files.find((item) => item.id === selected?.fileId) ?? (state.files[0] as AgentFile);
  const page = file.id === selected?.fileId ? selected.page : null;
  return (
    <div className="strategy-files">
      <ul className="strategy-files__list" aria-label="Fichiers de la stratégie">
        {state.files.map((item) => (
          <li key={item.id}>
            <button
              type="button"
              className={`strategy-files__item${item.id === file.id ? " is-selected" : ""}`}
              aria-current={item.id === file.id ? "true" : undefined}
              onClick={() => setSelected({ fileId: item.id, page: null })}
            >
              <span className="strategy-files__name">
                <span className="figure">{item.id}</span> {item.name}
              </span>
              <span className="strategy-files__facts">
                {fileKindLabel[item.kind]} · {byteSize(item.size)}
                {item.pages !== null ? ` · ${item.pages} page${item.pages > 1 ? "s" : ""}` : ""}
              </span>
              <span className="strategy-files__facts">
                {item.sent ? "envoyé à l'agent" : "pas encore envoyé"}
              </span>
              {item.warning ? (
                <span className="strategy-files__warning">{item.warning}</span>
              ) : null}
            </button>
          </li>
        ))}
      </ul>
      <section className="strategy-file" aria-label={file.name}>
        <header className="strategy-file__head">
          <h3>
            {file.name}
            {page !== null ? <span className="strategy-file__page">page {page}</span> : null}
          </h3>
          <p className="strategy-file__meta">
            Ajouté le {dayMonth(file.addedAt)} {hourMinute(file.addedAt)} · {file.mediaType}
          </p>
          <button type="button" className="kit-link-button" onClick={() => setLarge(true)}>
            Ouvrir en grand
          </button>
        </header>
        <FilePreview key={file.id} strategyId={strategyId} file={file} page={page} />
        <FileDeletion
          key={`delete-${file.id}`}
          strategyId={strategyId}
          file={file}
          onDeleted={() => {
            setSelected(null);
            conversation.refresh();
          }}
        />
      </section>
      {large ? (
        <Dialog
          title={file.name}
          size="wide"
          onClose={() => setLarge(false)}
          footer={<FileDownload strategyId={strategyId} file={file} />}
        >
          <FilePreview strategyId={strategyId} file={file} page={page} large />
        </Dialog>
      ) : null}
    </div>
  );
}
