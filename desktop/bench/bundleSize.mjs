// Prints what the page loads before its first render: the entry script, the scripts it preloads,
// and the style sheets, raw and compressed. Reads dist/ (builds it when absent, or with --build).
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const desktop = join(dirname(fileURLToPath(import.meta.url)), "..");
const dist = join(desktop, "dist");

if (process.argv.includes("--build") || !existsSync(join(dist, "index.html"))) {
  execFileSync("npx", ["vite", "build", "--logLevel", "warn"], { cwd: desktop, stdio: "inherit" });
}

const html = readFileSync(join(dist, "index.html"), "utf8");
const attribute = (tag, name) => new RegExp(`${name}="([^"]+)"`).exec(tag)?.[1];
const tags = html.match(/<(script|link)\b[^>]*>/g) ?? [];
const scripts = [];
const sheets = [];
for (const tag of tags) {
  if (tag.startsWith("<script") && attribute(tag, "type") === "module") {
    scripts.push(attribute(tag, "src"));
  } else if (tag.startsWith("<link")) {
    const rel = attribute(tag, "rel");
    if (rel === "modulepreload") scripts.push(attribute(tag, "href"));
    if (rel === "stylesheet") sheets.push(attribute(tag, "href"));
  }
}

function measure(href) {
  const bytes = readFileSync(join(dist, href.replace(/^\//, "")));
  return {
    file: href,
    raw: bytes.length,
    gzip: gzipSync(bytes, { level: 9 }).length,
    brotli: brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY },
    }).length,
  };
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`.padStart(10);
const line = (label, row) =>
  console.log(`${label.padEnd(44)}${kb(row.raw)}${kb(row.gzip)}${kb(row.brotli)}`);
const sum = (rows) =>
  rows.reduce(
    (all, row) => ({
      raw: all.raw + row.raw,
      gzip: all.gzip + row.gzip,
      brotli: all.brotli + row.brotli,
    }),
    { raw: 0, gzip: 0, brotli: 0 },
  );

console.log(
  `${"initial load".padEnd(44)}${"raw".padStart(10)}${"gzip".padStart(10)}${"brotli".padStart(10)}`,
);
const scriptRows = scripts.map(measure);
const sheetRows = sheets.map(measure);
for (const row of [...scriptRows, ...sheetRows]) line(row.file, row);
line("scripts", sum(scriptRows));
line("style sheets", sum(sheetRows));
line("total", sum([...scriptRows, ...sheetRows]));
