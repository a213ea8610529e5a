export const codeLength = 6;

/** Outside the phone frame the field keeps the first six digits typed. */
export function desktopCode(typed: string): string {
  return typed.replace(/\D/g, "").slice(0, codeLength);
}

/**
 * The phone's code field: a pasted message gives its "123 456" group when it has one, else its last
 * six digits; a seventh digit typed after a full code starts the code again from that digit.
 */
export function phoneCode(previous: string, typed: string, pasted: boolean): string {
  if (pasted) {
    const group = /(?<!\d)(\d{3}) ?(\d{3})(?!\d)/.exec(typed);
    if (group) return `${group[1]}${group[2]}`;
  }
  const digits = typed.replace(/\D/g, "");
  if (
    !pasted &&
    previous.length === codeLength &&
    digits.length === codeLength + 1 &&
    digits.startsWith(previous)
  ) {
    return digits.slice(codeLength);
  }
  return digits.slice(-codeLength);
}

export const addressPattern = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
