import { useCallback, useMemo, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import type { Navigate } from "../foundation/frame/navigation";
import { Notice } from "../kit/Notice";
import { SkeletonText } from "../kit/Skeleton";
import type { StrategySummary } from "../strategies";
import { DropLayer } from "./Composer";
import { FileChips } from "./FileChips";
import { FilesDrawer } from "./FilesDrawer";
import { dropHint } from "./fileChecks";
import { useFileDrop } from "./fileDrop";
import type { ComposerSeed } from "./firstMessage";
import { POLL_FAILURES_SHOWN, tooManyFilesText } from "./makerLimits";
import { NextSteps } from "./NextSteps";
import { RulesBanner } from "./RulesBanner";
import { threadItems } from "./threadItems";
import { useConversation } from "./useConversation";
import { useSendMessage } from "./useSendMessage";
import { useStopTurn } from "./useStopTurn";
import { useUploads } from "./useUploads";
import { WorkshopDock } from "./WorkshopDock";
import { WorkshopSheet } from "./WorkshopSheet";
import { WorkshopThread } from "./WorkshopThread";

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

  const offer = conversation.offer;
  const { stopping, stopError, stop } = useStopTurn(strategyId, offer);
  const drop = useFileDrop(
    (files) => void uploadFiles(files.map((file) => ({ file, name: file.name }))),
  );

  const { sending, sendError, send } = useSendMessage({
    strategyId,
    state,
    seedError: seed?.error ?? null,
    selected,
    setSelected,
    setProblems,
    textNow,
    setText,
    stuck,
    offer,
  });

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
  // A file sent with a message stays unread until the agent's turn reaches it: not "pas joint".
  const inMessages = new Set(
    state.events.flatMap((event) => (event.kind === "trader" ? event.files : [])),
  );
  const unsent = state.files.filter((file) => !file.sent && !inMessages.has(file.id));
  const chosen = unsent.filter((file) => selected.includes(file.id));
  const notChosen = unsent.filter((file) => !selected.includes(file.id));
  const tooMany = tooManyFilesText(chosen.length);
  const empty = state.events.length === 0;
  const showBanner =
    !bannerUsed && (summary?.latestVersion ?? 0) > 0 && state.draft === null && empty;

  const chips = (
    <FileChips
      chosen={chosen}
      uploading={uploading}
      onRemove={(fileId) => setSelected((before) => before.filter((id) => id !== fileId))}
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
        <WorkshopThread
          state={state}
          items={items}
          typedAfter={typedAfter.current ?? 0}
          highlighted={highlighted}
          pending={pending}
          chips={chips}
          blocked={tooMany !== null}
          sending={sending}
          log={log}
          stuck={stuck}
          questionsRef={questionsRef}
          onQuestionsInView={setQuestionsInView}
          onOpenFile={(fileId) => openFile(fileId)}
          onSend={(answers, message) => send(answers, message, false)}
          onShowPoint={showPoint}
          nextSteps={nextSteps}
        />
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
        <WorkshopSheet
          strategyId={strategyId}
          state={state}
          pointRequest={pointRequest}
          justValidated={justValidated}
          narrow={narrow}
          onFold={onFoldSheet}
          onOpenFile={openFile}
          onShowMessage={showMessage}
          onValidated={(next, version) => {
            offer(next);
            setJustValidated(version);
            onListChanged();
          }}
          onShowWaiting={showPoint}
          nextSteps={nextSteps}
        />
      ) : null}
      {drawer !== null ? (
        <FilesDrawer
          strategyId={strategyId}
          conversation={conversation}
          request={drawer}
          onClose={() => setDrawer(null)}
        />
      ) : null}
    </div>
  );
}
