import { useEffect, useRef, useState } from "react";
import { Dialog } from "../Dialog";
import { FloatingMenu, MenuItem } from "../FloatingMenu";
import { Icon } from "../icons";
import { KEEPS_ESCAPE } from "../modalLayer";
import { Presence } from "../Presence";
import { markPhoneShell } from "../phoneShell";
import { Sheet } from "../Sheet";
import { GallerySection, Specimen } from "./GallerySection";

function DialogDemo({ size }: { size: "normal" | "wide" }) {
  const [open, setOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  return (
    <>
      <button type="button" className="kit-button" onClick={() => setOpen(true)}>
        {size === "wide" ? "Ouvrir un dialogue large" : "Ouvrir un dialogue"}
      </button>
      {open ? (
        <Dialog
          title="Renommer la stratégie"
          eyebrow="Stratégie"
          size={size}
          onClose={() => setOpen(false)}
          canClose={() => !saving}
          footer={
            <>
              <button type="button" className="kit-button" onClick={() => setOpen(false)}>
                Annuler
              </button>
              <button
                type="button"
                className="kit-button kit-button--primary"
                onClick={() => {
                  setSaving(true);
                  setTimeout(() => setSaving(false), 2000);
                }}
              >
                {saving ? "Enregistrement…" : "Enregistrer"}
              </button>
            </>
          }
        >
          <div className="gallery-form">
            <label>
              Nom
              <input className="gallery-input" defaultValue="Cassure du range asiatique" />
            </label>
            <label>
              Recherche (Échap reste au champ quand il est rempli)
              <input className="gallery-input" type="search" placeholder="Marché…" />
            </label>
            <label>
              Champ qui garde Échap
              <input className="gallery-input" {...KEEPS_ESCAPE} />
            </label>
            <p className="gallery-note">
              Pendant l'enregistrement, le dialogue refuse de se fermer.
            </p>
          </div>
        </Dialog>
      ) : null}
    </>
  );
}

function SheetDemo() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className="kit-button" onClick={() => setOpen(true)}>
        Ouvrir une feuille
      </button>
      {open ? (
        <Sheet title="Détails du trader" eyebrow="Copie" onClose={() => setOpen(false)}>
          <p>
            Tire la poignée vers le bas pour réduire ou fermer la feuille ; lance-la vers le haut
            pour l'agrandir.
          </p>
        </Sheet>
      ) : null}
    </>
  );
}

function MenuDemo() {
  const anchor = useRef<HTMLButtonElement>(null);
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        ref={anchor}
        type="button"
        className="kit-button"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <Icon name="more-horizontal" /> Actions
      </button>
      {open ? (
        <FloatingMenu anchor={anchor} label="Actions" onClose={() => setOpen(false)}>
          <MenuItem onClick={() => setOpen(false)}>
            <Icon name="pencil" /> Renommer
          </MenuItem>
          <MenuItem onClick={() => setOpen(false)}>
            <Icon name="copy" /> Dupliquer
          </MenuItem>
          <MenuItem disabled>
            <Icon name="download" /> Exporter
          </MenuItem>
          <MenuItem tone="danger" onClick={() => setOpen(false)}>
            <Icon name="trash" /> Supprimer
          </MenuItem>
        </FloatingMenu>
      ) : null}
    </>
  );
}

function PresenceDemo() {
  const [shown, setShown] = useState(true);
  return (
    <div className="gallery-stack">
      <button type="button" className="kit-button" onClick={() => setShown(!shown)}>
        {shown ? "Faire partir" : "Faire revenir"}
      </button>
      <Presence show={shown}>
        <div className="gallery-chip">Je pars en douceur.</div>
      </Presence>
    </div>
  );
}

/** Marks the document as the phone shell, so the dialog above opens as a sheet. */
function PhoneFormToggle() {
  const [phone, setPhone] = useState(false);
  useEffect(() => (phone ? markPhoneShell() : undefined), [phone]);
  return (
    <button
      type="button"
      className="kit-button"
      aria-pressed={phone}
      onClick={() => setPhone(!phone)}
    >
      {phone ? "Revenir à la forme ordinateur" : "Passer en forme téléphone"}
    </button>
  );
}

export function LayersSection() {
  return (
    <GallerySection id="layers" title="Dialogues, feuilles et menus">
      <div className="gallery-grid">
        <Specimen label="Dialogue">
          <DialogDemo size="normal" />
        </Specimen>
        <Specimen label="Dialogue large">
          <DialogDemo size="wide" />
        </Specimen>
        <Specimen label="Feuille (téléphone)">
          <SheetDemo />
        </Specimen>
        <Specimen label="Menu flottant">
          <MenuDemo />
        </Specimen>
        <Specimen label="Forme téléphone : les dialogues deviennent des feuilles">
          <PhoneFormToggle />
        </Specimen>
        <Specimen label="Présence">
          <PresenceDemo />
        </Specimen>
      </div>
    </GallerySection>
  );
}
