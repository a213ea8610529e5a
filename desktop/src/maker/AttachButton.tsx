import { useRef, useState } from "react";
import { errorText } from "../foundation/errorText";
import { platform } from "../foundation/platform";
import { apiClient } from "../foundation/service";
import { FloatingMenu, MenuItem } from "../kit/FloatingMenu";
import { Icon } from "../kit/icons";
import { usePoll } from "../kit/poller";
import type { AgentFile } from "./agentRecords";
import { importProfile } from "./makerCalls";
import { listProfiles, oldProfilesServed } from "./oldProfiles";

type Props = {
  strategyId: string;
  accept: readonly string[];
  maxSize: string;
  active: boolean;
  onPicked: (files: File[]) => void;
  onImported: (file: AgentFile) => void;
  onProblem: (text: string) => void;
};

/** The paper clip: the file picker, or a menu that also joins an old profile when there are some. */
export function AttachButton({
  strategyId,
  accept,
  maxSize,
  active,
  onPicked,
  onImported,
  onProblem,
}: Props) {
  const anchor = useRef<HTMLButtonElement>(null);
  const picker = useRef<HTMLInputElement>(null);
  const [menu, setMenu] = useState<"closed" | "main" | "profiles">("closed");
  const [importing, setImporting] = useState<string | null>(null);
  // Whether old profiles exist is silent on failure: the button then opens the picker.
  const profiles = usePoll("maker-old-profiles", {
    read: (signal) => listProfiles(apiClient, signal),
    next: () => null,
    enabled: active && oldProfilesServed,
    retry: false,
  });
  const some = (profiles.value?.length ?? 0) > 0;
  const close = () => setMenu("closed");

  return (
    <>
      <button
        ref={anchor}
        type="button"
        className="kit-button kit-button--quiet maker-attach"
        aria-label="Joindre des fichiers"
        aria-haspopup={some ? "menu" : undefined}
        title={
          menu === "closed"
            ? `PDF, captures, notes, ${maxSize} au plus par fichier. Tu peux aussi les glisser ici ou coller une capture.`
            : undefined
        }
        onClick={() =>
          some ? setMenu(menu === "closed" ? "main" : "closed") : picker.current?.click()
        }
      >
        <Icon name="plus" size={16} />
      </button>
      <input
        ref={picker}
        type="file"
        multiple
        hidden
        accept={accept.join(",")}
        onChange={(event) => {
          const picked = Array.from(event.target.files ?? []);
          event.target.value = "";
          if (picked.length > 0) onPicked(picked);
        }}
      />
      {menu === "main" ? (
        <FloatingMenu anchor={anchor} onClose={close} label="Joindre">
          <MenuItem
            className="maker-menu-item"
            onClick={() => {
              close();
              picker.current?.click();
            }}
          >
            <span>Joindre des fichiers</span>
            <span className="maker-quiet">{`PDF, captures, notes, ${maxSize} au plus par fichier. Tu peux aussi les glisser ici ou coller une capture.`}</span>
          </MenuItem>
          <MenuItem className="maker-menu-item" onClick={() => setMenu("profiles")}>
            <span>Joindre un ancien profil</span>
            <span className="maker-quiet">{`Un profil v0 ${platform.wording.ofAccount}, joint en texte à ton prochain message.`}</span>
          </MenuItem>
        </FloatingMenu>
      ) : null}
      {menu === "profiles" ? (
        <FloatingMenu anchor={anchor} onClose={close} label="Anciens profils">
          <MenuItem onClick={() => setMenu("main")}>← Anciens profils</MenuItem>
          {profiles.value === undefined ? (
            <p className="maker-quiet">Chargement des profils…</p>
          ) : profiles.value.length === 0 ? (
            <p className="maker-quiet">{`Aucun ancien profil ${platform.wording.inAccount}.`}</p>
          ) : (
            profiles.value.map((profile) => (
              <MenuItem
                key={profile.id}
                className="maker-menu-item"
                aria-disabled={importing !== null}
                onClick={() => {
                  if (importing !== null) return;
                  setImporting(profile.id);
                  importProfile(apiClient, strategyId, profile.id, profile.latestVersion).then(
                    (file) => {
                      setImporting(null);
                      close();
                      onImported(file);
                    },
                    (error: unknown) => {
                      setImporting(null);
                      close();
                      onProblem(errorText(error));
                    },
                  );
                }}
              >
                <span>{profile.name}</span>
                <span className="maker-quiet">
                  {importing === profile.id ? "ajout…" : `v${profile.latestVersion}`}
                </span>
              </MenuItem>
            ))
          )}
        </FloatingMenu>
      ) : null}
    </>
  );
}
