const mediaExtensions: Readonly<Record<string, string>> = {
  "image/png": ".png",
  "image/jpeg": ".jpg",
  "image/gif": ".gif",
  "image/webp": ".webp",
};

const two = (n: number) => String(n).padStart(2, "0");

/** Pasted pictures come without a name, or as "image.png": those get a dated capture name. */
function needsName(name: string): boolean {
  return name === "" || /^image\.[^./\\]+$/iu.test(name);
}

function ownExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot) : "";
}

/**
 * The names pasted files are attached under: "capture-{YYYYMMDD}-{HHMMSS}{-k}{ext}" in local
 * time for unnamed pictures, "-2", "-3"… for the later ones of the same paste.
 */
export function pastedNames(
  files: readonly { readonly name: string; readonly type: string }[],
  now: Date,
): string[] {
  const stamp = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
  let renamed = 0;
  return files.map((file) => {
    if (!needsName(file.name)) return file.name;
    renamed += 1;
    const extension = mediaExtensions[file.type] ?? ownExtension(file.name);
    return `capture-${stamp}${renamed > 1 ? `-${renamed}` : ""}${extension}`;
  });
}
