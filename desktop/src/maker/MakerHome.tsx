import { useEffect, useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import type { Navigate, OpenRequest } from "../foundation/frame/navigation";
import { keyAdvice, readHealth } from "../foundation/health";
import { platform } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { byteSize } from "../kit/formats/byteSize";
import { dayMonth } from "../kit/formats/dayTime";
import { Icon } from "../kit/icons";
import { Notice } from "../kit/Notice";
import { type PollHandle, usePoll } from "../kit/poller";
import { SkeletonText } from "../kit/Skeleton";
import {
  listTemplates,
  type RulesTemplate,
  type StrategySummary,
  stateLabel,
  strategyState,
} from "../strategies";
import { Composer, DropLayer, FileChip, type NamedFile } from "./Composer";
import { useFileDrop } from "./fileDrop";
import { type ComposerSeed, type FirstMessagePhase, sendFirstMessage } from "./firstMessage";
import { MAX_FILES_PER_MESSAGE, MAX_NAME_CHARS, tooManyFilesText } from "./makerLimits";
import { messagesPrivacyText } from "./privacyText";
import { injectTemplate, templateText, uniqueName } from "./templateText";

type Props = {
  active: boolean;
  list: PollHandle<StrategySummary[]>;
  prefill: OpenRequest | null;
  onCreated: (summary: StrategySummary, seed: ComposerSeed | null) => void;
  onOpen: (strategyId: string) => void;
  navigate: Navigate;
};

const IN_PROGRESS_SHOWN = 4;

function readPrefill(request: OpenRequest | null): { name: string; text: string } | null {
  const value = request?.prefill;
  if (typeof value !== "object" || value === null) return null;
  const { name, text } = value as Record<string, unknown>;
  return {
    name: typeof name === "string" ? name.slice(0, MAX_NAME_CHARS) : "",
    text: typeof text === "string" ? text : "",
  };
}

let fileKey = 0;

export function MakerHome({ active, list, prefill, onCreated, onOpen, navigate }: Props) {
  const [name, setName] = useState("");
  const [nameError, setNameError] = useState(false);
  const [text, setText] = useState("");
  const [files, setFiles] = useState<(NamedFile & { key: number })[]>([]);
  const [phase, setPhase] = useState<FirstMessagePhase | null>(null);
  const [error, setError] = useState<string | null>(null);
  const nameField = useRef<HTMLInputElement>(null);
  const textField = useRef<HTMLTextAreaElement>(null);
  const filePicker = useRef<HTMLInputElement>(null);
  const injected = useRef<string | null>(null);
  const suggested = useRef<{ from: string; name: string } | null>(null);
  const current = useRef({ text, files: files as readonly NamedFile[] });
  current.current = { text, files };
  const handledPrefill = useRef(0);

  const templates = usePoll("maker-templates", {
    read: (signal) => listTemplates(apiClient, signal),
    next: () => null,
    enabled: active,
  });
  const health = usePoll("maker-health", {
    read: (signal) => readHealth(apiClient, signal),
    next: () => null,
    enabled: active,
  });

  const strategies = list.value ?? [];
  const takenNames = strategies.map((summary) => summary.name);
  const sending = phase !== null;

  const inject = (from: string, written: string) => {
    if (written !== "") {
      setText(injectTemplate(current.current.text, injected.current, written));
      injected.current = written;
    }
    if (from !== "" && (name.trim() === "" || name === suggested.current?.name)) {
      const unique = uniqueName(from, takenNames);
      suggested.current = { from, name: unique };
      setName(unique);
      setNameError(false);
    }
    requestAnimationFrame(() => {
      const area = textField.current;
      if (!area) return;
      area.focus();
      area.setSelectionRange(area.value.length, area.value.length);
    });
  };

  // A new strategy list may take the suggested name: it is computed again.
  // biome-ignore lint/correctness/useExhaustiveDependencies: only the list matters here
  useEffect(() => {
    const suggestion = suggested.current;
    if (suggestion === null || name !== suggestion.name) return;
    const again = uniqueName(suggestion.from, takenNames);
    if (again !== suggestion.name) {
      suggested.current = { ...suggestion, name: again };
      setName(again);
    }
  }, [list.value]);

  // biome-ignore lint/correctness/useExhaustiveDependencies: acts once per request
  useEffect(() => {
    if (!prefill || prefill.sequence === handledPrefill.current) return;
    handledPrefill.current = prefill.sequence;
    const given = readPrefill(prefill);
    if (given !== null) inject(given.name, given.text);
  }, [prefill]);

  const addFiles = (added: readonly NamedFile[]) =>
    setFiles((before) => [...before, ...added.map((item) => ({ ...item, key: ++fileKey }))]);
  const drop = useFileDrop((dropped) =>
    addFiles(dropped.map((file) => ({ file, name: file.name }))),
  );

  const send = async () => {
    if ((text.trim() === "" && files.length === 0) || sending) return;
    if (files.length > MAX_FILES_PER_MESSAGE) return;
    if (name.trim() === "") {
      setNameError(true);
      nameField.current?.focus();
      return;
    }
    setError(null);
    const result = await sendFirstMessage(apiClient, {
      name,
      text,
      files,
      current: () => current.current,
      onPhase: setPhase,
    });
    setPhase(null);
    if (!result.created) {
      setError(result.error);
      return;
    }
    setText("");
    setFiles([]);
    setName("");
    injected.current = null;
    suggested.current = null;
    onCreated(
      {
        strategyId: result.strategyId,
        name: result.name,
        market: "",
        timeframe: "",
        latestVersion: 0,
        status: "empty",
        updatedAt: Date.now(),
        versionCount: 0,
        strategyType: null,
        runCount: 0,
        lastRunAt: null,
      },
      result.seed,
    );
  };

  const ai = health.value?.ai;
  const tooMany = tooManyFilesText(files.length);
  const inProgress = [...strategies]
    .filter((summary) => summary.status !== "locked")
    .sort((a, b) => b.updatedAt - a.updatedAt);

  return (
    <div className="maker-home" {...drop.handlers}>
      {drop.over ? (
        <DropLayer
          title="Dépose tes fichiers pour les joindre"
          hint="PDF, captures, notes : ils partiront avec ton premier message."
        />
      ) : null}
      <header className="maker-home__head">
        <h2 className="maker-home__title">Fais ta stratégie.</h2>
        <p
          className="maker-home__lead"
          title="L'agent te pose ses questions, puis écrit avec toi les règles que le moteur rejoue sur des années. Rien n'est backtesté avant que tu valides une version."
        >
          Décris-la avec tes mots et tes fichiers : l'agent te pose ses questions, puis écrit les
          règles avec toi.
        </p>
      </header>
      {ai && ai.key !== "configured" ? (
        <Notice tone="warn">
          {platform.remote
            ? `L'agent ne peut pas répondre pour l'instant. ${keyAdvice(ai, true)}`
            : `L'agent a besoin de la clé Claude${ai.key === "missing" ? " : le moteur ne l'a pas trouvée" : ""}. ${keyAdvice(ai, false)}`}
        </Notice>
      ) : null}
      {error !== null ? <Notice tone="error">{error}</Notice> : null}
      <div className="maker-home__card">
        <input
          ref={nameField}
          className={`maker-home__name${nameError ? " is-invalid" : ""}`}
          aria-label="Nom de ta stratégie"
          placeholder="Nom de ta stratégie"
          value={name}
          maxLength={MAX_NAME_CHARS}
          aria-invalid={nameError || undefined}
          aria-describedby={nameError ? "maker-name-error" : undefined}
          onChange={(event) => {
            setName(event.target.value);
            setNameError(false);
          }}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              textField.current?.focus();
            }
          }}
        />
        {nameError ? (
          <p id="maker-name-error" className="maker-field-error">
            Donne d'abord un nom à ta stratégie.
          </p>
        ) : null}
        <Composer
          value={text}
          onChange={setText}
          onSend={() => void send()}
          onFiles={addFiles}
          label="Ta stratégie, pour l'agent"
          placeholder="Ta stratégie, avec tes mots : le marché, l'unité de temps, quand tu entres, où tu sors, combien tu risques…"
          textRef={textField}
          canSend={(text.trim() !== "" || files.length > 0) && tooMany === null}
          busy={sending}
          tools={
            <>
              {files.map((item) => (
                <FileChip
                  key={item.key}
                  name={item.name}
                  detail={byteSize(item.file.size)}
                  onRemove={() => setFiles((before) => before.filter((one) => one !== item))}
                />
              ))}
              <button
                type="button"
                className="kit-button kit-button--quiet maker-attach"
                aria-label="Joindre des fichiers"
                title="Joindre des fichiers"
                onClick={() => filePicker.current?.click()}
              >
                <Icon name="plus" size={16} />
              </button>
              <input
                ref={filePicker}
                type="file"
                multiple
                hidden
                onChange={(event) => {
                  const picked = Array.from(event.target.files ?? []);
                  addFiles(picked.map((file) => ({ file, name: file.name })));
                  event.target.value = "";
                }}
              />
              {phase !== null ? (
                <span className="maker-phase" role="status">
                  {phase}
                </span>
              ) : null}
            </>
          }
        />
        {tooMany !== null ? <Notice tone="warn">{tooMany}</Notice> : null}
        <p className="maker-privacy">{messagesPrivacyText(ai?.model)}</p>
      </div>
      <div className="maker-home__columns">
        <section className="maker-home__section" aria-labelledby="maker-in-progress">
          <h3
            id="maker-in-progress"
            title="Les stratégies que tu écris encore avec l'agent : sans version, ou dont la dernière version n'est pas encore validée. Les plus récentes d'abord."
          >
            En cours
            {inProgress.length > IN_PROGRESS_SHOWN ? (
              <span className="maker-count">{` ${IN_PROGRESS_SHOWN} sur ${inProgress.length}`}</span>
            ) : null}
          </h3>
          {list.value === undefined ? (
            list.error !== null ? (
              <p className="maker-problem">{errorText(list.error)}</p>
            ) : (
              <p className="maker-quiet">Chargement des stratégies…</p>
            )
          ) : inProgress.length === 0 ? (
            <p className="maker-quiet">Aucune stratégie en cours.</p>
          ) : (
            <ul className="maker-rows">
              {inProgress.slice(0, IN_PROGRESS_SHOWN).map((summary) => (
                <li key={summary.strategyId}>
                  <button
                    type="button"
                    className="maker-row"
                    onClick={() => onOpen(summary.strategyId)}
                  >
                    <span className="maker-row__name">{summary.name}</span>
                    <span className="maker-row__meta">
                      {stateLabel(strategyState(summary), summary)} · {dayMonth(summary.updatedAt)}
                    </span>
                  </button>
                </li>
              ))}
            </ul>
          )}
          <button type="button" className="kit-link-button" onClick={() => navigate("strategies")}>
            Toutes tes stratégies
          </button>
        </section>
        <section className="maker-home__section" aria-labelledby="maker-templates">
          <h3
            id="maker-templates"
            title="Une stratégie déjà écrite, que tu reprends à ton compte : un clic l'écrit dans ton message, tu dis ce que tu changes, et l'agent la reprend avec toi. Rien n'est créé avant que tu envoies."
          >
            Partir d'un modèle
          </h3>
          {templates.value === undefined ? (
            templates.error !== null ? (
              <p className="maker-problem">{`Les modèles ne se lisent pas : ${errorText(templates.error)}`}</p>
            ) : (
              <>
                <p className="maker-quiet">Chargement des modèles…</p>
                <SkeletonText lines={2} />
              </>
            )
          ) : (
            <>
              <ul className="maker-templates">
                {templates.value.templates.map((template: RulesTemplate) => (
                  <li key={template.id}>
                    <button
                      type="button"
                      className="maker-template"
                      disabled={sending}
                      title={`${template.description}\n\n${template.lines.map((line) => `· ${line}`).join("\n")}`}
                      onClick={() => inject(template.name, templateText(template))}
                    >
                      <span className="maker-template__name">{template.name}</span>
                      <span className="maker-template__market">
                        {template.market} · {template.timeframe}
                      </span>
                      <span className="maker-template__text">{template.description}</span>
                    </button>
                  </li>
                ))}
              </ul>
              {templates.value.templates.length > 0 ? (
                <p className="maker-disclaimer">{templates.value.disclaimer}</p>
              ) : null}
            </>
          )}
        </section>
      </div>
    </div>
  );
}
