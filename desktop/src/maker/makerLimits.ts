// The composer's limits; the engine checks them again on its side.
export const MAX_MESSAGE_CHARS = 20000;
export const MAX_FILES_PER_MESSAGE = 20;
export const MAX_NAME_CHARS = 80;
export const MAX_FREE_ANSWER_CHARS = 2000;
export const MAX_NOTE_CHARS = 500;
export const POLL_MS = 1500;
export const POLL_FAILURES_SHOWN = 3;

export const MESSAGE_LIMIT_TEXT =
  "20 000 caractères au plus par message : pour un texte plus long, joins-le en fichier.";

export function tooManyFilesText(count: number): string | null {
  if (count <= MAX_FILES_PER_MESSAGE) return null;
  return `${count} fichiers joints : 20 au plus par message. Retires-en ${count - MAX_FILES_PER_MESSAGE} pour envoyer, et joins le reste au message suivant.`;
}
