import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import type { Navigate } from "../foundation/frame/navigation";
import { apiClient } from "../foundation/service";
import { Dialog } from "../kit/Dialog";
import { byteSize } from "../kit/formats/byteSize";
import { Notice } from "../kit/Notice";
import { SkeletonText } from "../kit/Skeleton";
import type { StrategySummary } from "../strategies";
import { FilesTab } from "../strategies/views";
import { DropLayer, FileChip } from "./Composer";
import { dropHint } from "./fileChecks";
import { useFileDrop } from "./fileDrop";
import type { ComposerSeed } from "./firstMessage";
import { type AgentAnswer, sendMessage } from "./makerCalls";
import { POLL_FAILURES_SHOWN, tooManyFilesText } from "./makerLimits";
import { modelName } from "./modelName";
import { NextSteps } from "./NextSteps";
import { QuestionBlock } from "./QuestionBlock";
import { RulesBanner } from "./RulesBanner";
import { StrategySheet } from "./StrategySheet";
import { Thread } from "./Thread";
import { threadItems } from "./threadItems";
import { useConversation } from "./useConversation";
import { useStopTurn } from "./useStopTurn";
import { useUploads } from "./useUploads";
import { ValidationBlock } from "./ValidationBlock";
import { WorkshopDock } from "./WorkshopDock";

const STICK_PX = 80;
const HIGHLIGHT_MS = 2000;

type Props = {
  strategyId: string;
  summary: StrategySummary | undefined;
  seed: ComposerSeed | null;
  active: boolean;
  sheetOpen: boolean;
  narrow: boolean;
  onFoldSheet: () => void;
  onOpenSheet: () => void;
  onListChanged: () => void;
  navigate: Navigate;
};

/** One strategy's conversation with the agent, its dock and its sheet. */
export function Workshop({
  strategyId,
  summary,
  seed,
  active,
  sheetOpen,
  narrow,
  onFoldSheet,
  onOpenSheet,
  onListChanged,
  navigate,
}: Props) {
  const conversation = useConversation(strategyId, active, onListChanged);
  const failures = conversation.failures;
  const state = conversation.value;
  const running = state?.turn.status === "running";
  const stateNow = useRef(state);
  stateNow.current = state;
  const refresh = conversation.refresh;

  const [text, setText] = useState(seed?.text ?? "");
  const { selected, setSelected, uploading, problems, setProblems, uploadFiles } = useUploads(
    strategyId,
    seed,
    stateNow,
    refresh,
  );
  const [sendError, setSendError] = useState<string | null>(seed?.error ?? null);
  const [sending, setSending] = useState(false);
  const [drawer, setDrawer] = useState<{ fileId: string; page: number | null } | null>(null);
  const [pointRequest, setPointRequest] = useState<{ id: string; sequence: number } | null>(null);
  const [highlighted, setHighlighted] = useState<number | null>(null);
  const [justValidated, setJustValidated] = useState<number | null>(null);
  const [bannerUsed, setBannerUsed] = useState(false);
  const [questionsInView, setQuestionsInView] = useState(true);
  const textField = useRef<HTMLTextAreaElement>(null);
  const log = useRef<HTMLDivElement>(null);
  const questionsRef = useRef<HTMLDivElement>(null);
  const stuck = useRef(true);
  const typedAfter = useRef<number | null>(null);
  const textNow = useRef(text);
  textNow.current = text;

  if (state !== undefined && typedAfter.current === null) {
    typedAfter.current = state.events.at(-1)?.id ?? 0;
  }
  const items = useMemo(() => (state ? threadItems(state) : []), [state]);

  // The log follows its end while the reader is near it.
  useLayoutEffect(() => {
    const box = log.current;
    if (!box || !stuck.current) return;
    box.scrollTop = box.scrollHeight;
  });
  useEffect(() => {
    const box = log.current;
    if (!box || typeof ResizeObserver === "undefined") return;
    const follow = new ResizeObserver(() => {
      if (stuck.current) box.scrollTop = box.scrollHeight;
    });
    for (const child of Array.from(box.children)) follow.observe(child);
    follow.observe(box);
    return () => follow.disconnect();
  });
  const onScroll = () => {
    const box = log.current;
    if (!box) return;
    stuck.current = box.scrollHeight - box.scrollTop - box.clientHeight <= STICK_PX;
    const block = questionsRef.current;
    if (block) {
      const top = block.getBoundingClientRect();
      const view = box.getBoundingClientRect();
      setQuestionsInView(top.bottom > view.top && top.top < view.bottom);
    }
  };

  const offer = conversation.offer;
  const { stopping, stopError, stop } = useStopTurn(strategyId, offer);
  const drop = useFileDrop(
    (files) => void uploadFiles(files.map((file) => ({ file, name: file.name }))),
  );

  const send = (answers: AgentAnswer[] | null, messageText: string, fromComposer: boolean) => {
    if (sending) return;
    const files = selected.filter((id) =>
      state?.files.some((file) => file.id === id && !file.sent),
    );
    setSending(true);
    setSendError(null);
    const sentText = fromComposer ? textNow.current : messageText;
    sendMessage(apiClient, strategyId, { text: messageText.trim(), files, answers }).then(
      (next) => {
        setSending(false);
        offer(next);
        if (fromComposer && textNow.current === sentText) setText("");
        setSelected((before) => before.filter((id) => !files.includes(id)));
        setProblems([]);
        stuck.current = true;
      },
      (error: unknown) => {
        setSending(false);
        setSendError(errorText(error));
      },
    );
  };

  const openFile = useCallback(
    (fileId: string, page: number | null = null) => {
      if (narrow) onFoldSheet();
      setDrawer({ fileId, page });
    },
    [narrow, onFoldSheet],
  );
  const showPoint = (id: string) => {
    onOpenSheet();
    setPointRequest((before) => ({ id, sequence: (before?.sequence ?? 0) + 1 }));
  };
  const showMessage = (number: number) => {
    if (narrow) onFoldSheet();
    const node = log.current?.querySelector<HTMLElement>(`[data-message="${number}"]`);
    stuck.current = false;
    node?.scrollIntoView({ block: "center", behavior: "smooth" });
    setHighlighted(number);
    setTimeout(() => setHighlighted((now) => (now === number ? null : now)), HIGHLIGHT_MS);
  };

  const nextSteps = () => (
    <NextSteps
      strategyId={strategyId}
      systematic={state?.draft?.strategyType === "systematic"}
      navigate={navigate}
    />
  );

  if (state === undefined) {
    return (
      <div className="maker-workshop">
        <div className="maker-conversation">
          {conversation.error !== null ? (
            <Notice tone="error">{errorText(conversation.error)}</Notice>
          ) : null}
          <p className="maker-quiet">Chargement de la discussion…</p>
          <SkeletonText lines={5} />
        </div>
      </div>
    );
  }

  const pending = !running ? state.questions : null;
  const lastIsAgent = items.at(-1)?.kind === "agent";
  // A file sent with a message stays unread until the agent's turn reaches it: not "pas joint".
  const inMessages = new Set(
    state.events.flatMap((event) => (event.kind === "trader" ? event.files : [])),
  );
  const unsent = state.files.filter((file) => !file.sent && !inMessages.has(file.id));
  const chosen = unsent.filter((file) => selected.includes(file.id));
  const notChosen = unsent.filter((file) => !selected.includes(file.id));
  const tooMany = tooManyFilesText(chosen.length);
  const empty = state.events.length === 0;
  const _model = modelName(state.model);
  const showBanner =
    !bannerUsed && (summary?.latestVersion ?? 0) > 0 && state.draft === null && empty;

  const chips = (
    <>
      {chosen.map((file) => (
        <FileChip
          key={file.id}
          name={file.name}
          detail={byteSize(file.size)}
          onRemove={() => setSelected((before) => before.filter((id) => id !== file.id))}
        />
      ))}
      {uploading.map((item) => (
        <FileChip key={`up-${item.key}`} name={item.name} detail="ajout…" />
      ))}
    </>
  );

  const placeholder = empty
    ? "Ta stratégie, avec tes mots : le marché, l'unité de temps, quand tu entres, où tu sors, combien tu risques…"
    : running
      ? "Tu peux écrire la suite pendant que l'agent travaille…"
      : pending
        ? "Ou réponds avec tes mots, ou écris à l'agent…"
        : "Réponds à l'agent, précise, corrige…";

  const sheet = (
    <StrategySheet
      state={state}
      pointRequest={pointRequest}
      onOpenFile={openFile}
      onShowMessage={showMessage}
      foot={
        <ValidationBlock
          strategyId={strategyId}
          state={state}
          justValidated={justValidated}
          onValidated={(next, version) => {
            offer(next);
            setJustValidated(version);
            onListChanged();
          }}
          onShowWaiting={showPoint}
          nextSteps={nextSteps}
        />
      }
    />
  );

  return (
    <div className={`maker-workshop${sheetOpen ? " has-sheet" : ""}${narrow ? " is-narrow" : ""}`}>
      <div className="maker-conversation" {...drop.handlers}>
        {drop.over ? (
          <DropLayer title="Dépose tes fichiers pour les joindre" hint={dropHint(state.limits)} />
        ) : null}
        {failures >= POLL_FAILURES_SHOWN && conversation.error !== null ? (
          <Notice tone="error">{errorText(conversation.error)}</Notice>
        ) : null}
        {showBanner && summary ? (
          <RulesBanner
            strategyId={strategyId}
            version={summary.latestVersion}
            onUsed={() => setBannerUsed(true)}
            onRules={(written) => {
              setText((before) => (before.trim() === "" ? written : `${written}\n\n${before}`));
              requestAnimationFrame(() => textField.current?.focus());
            }}
          />
        ) : null}
        <div
          ref={log}
          className="maker-log"
          role="log"
          aria-label="Discussion avec l'agent"
          onScroll={onScroll}
        >
          {empty ? (
            <div
              className="maker-log__empty"
              title="L'agent lit ce que tu lui donnes, te pose ses questions avec des réponses à cliquer, puis écrit les règles avec toi. Chaque élément de ta stratégie s'inscrit dans la fiche, avec sa source : rien de ce que tu dis ne doit se perdre."
            >
              <p className="maker-log__empty-title">Décris ta stratégie à l'agent.</p>
              <p className="maker-quiet">
                Avec tes mots, collée telle quelle, ou en fichiers : PDF, captures, notes.
              </p>
            </div>
          ) : (
            <Thread
              state={state}
              items={items}
              typedAfter={typedAfter.current ?? 0}
              highlighted={highlighted}
              onOpenFile={(fileId) => openFile(fileId)}
              nextSteps={nextSteps}
            />
          )}
          {pending ? (
            <div ref={questionsRef} className="maker-pending">
              {!lastIsAgent ? (
                <p className="maker-quiet">{`L'agent a ${pending.items.length} question${pending.items.length > 1 ? "s" : ""} sur ta stratégie.`}</p>
              ) : null}
              <QuestionBlock
                key={pending.id}
                items={pending.items}
                chips={chips}
                blocked={tooMany !== null}
                sending={sending}
                model={state.model}
                onSend={(answers, message) => send(answers, message, false)}
                onShowPoint={showPoint}
              />
            </div>
          ) : null}
        </div>
        <WorkshopDock
          strategyId={strategyId}
          state={state}
          active={active}
          running={running}
          pending={pending}
          questionsInView={questionsInView}
          questionsRef={questionsRef}
          text={text}
          onText={setText}
          placeholder={placeholder}
          textField={textField}
          chips={chips}
          chosen={chosen.length}
          notChosen={notChosen}
          tooMany={tooMany}
          problems={problems}
          sending={sending}
          sendError={sendError}
          stopping={stopping}
          stopError={stopError}
          onSend={() => send(null, text, true)}
          onStop={stop}
          onUpload={(files) => void uploadFiles(files)}
          onSelect={(id) => setSelected((before) => [...before, id])}
          onProblem={(problem) => setProblems((before) => [...before, problem])}
          onImported={refresh}
        />
      </div>
      {sheetOpen ? (
        <aside
          className="maker-sheet"
          aria-label="Fiche de la stratégie"
          onKeyDown={(event) => {
            if (narrow && event.key === "Escape") {
              event.preventDefault();
              onFoldSheet();
            }
          }}
        >
          {sheet}
        </aside>
      ) : null}
      {drawer !== null ? (
        <Dialog
          title="Fichiers de la stratégie"
          size="wide"
          onClose={() => setDrawer(null)}
          footer={
            <button type="button" className="kit-button" onClick={() => setDrawer(null)}>
              Fermer les fichiers
            </button>
          }
        >
          <FilesTab
            strategyId={strategyId}
            conversation={conversation}
            request={drawer}
            onOpenMaker={() => setDrawer(null)}
          />
        </Dialog>
      ) : null}
    </div>
  );
}
