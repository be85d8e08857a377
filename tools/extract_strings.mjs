#!/usr/bin/env node
// Picks texts out of the interface's string tables for the core, which shows
// a few of them itself (the plan preview's task titles), so that the string
// tables stay their one source.
//   node extract_strings.mjs STRINGS_DIR OUT.json --languages en,fr --prefixes planTask,planPreview
// OUT.json: {key: {language: text}} for every key of the English table with one of the prefixes.
import { readFileSync, writeFileSync, existsSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";

const [stringsDir, outPath, ...rest] = process.argv.slice(2);
const option = (name) => {
  const at = rest.indexOf(name);
  return at >= 0 && rest[at + 1] ? rest[at + 1].split(",") : null;
};
const languages = option("--languages");
const prefixes = option("--prefixes");
if (!stringsDir || !outPath || !languages || !prefixes) {
  console.error("usage: extract_strings.mjs STRINGS_DIR OUT.json --languages a,b --prefixes p,q");
  process.exit(2);
}
const flatten = (table) => Object.assign({}, ...Object.values(table).filter((group) => typeof group === "object"));
const tables = Object.fromEntries(
  languages.map((code) => [code, flatten(JSON.parse(readFileSync(join(stringsDir, `${code}.json`), "utf8")))]),
);
const out = {};
for (const key of Object.keys(tables.en ?? {})) {
  if (!prefixes.some((prefix) => key.startsWith(prefix))) continue;
  out[key] = Object.fromEntries(languages.filter((code) => typeof tables[code][key] === "string").map((code) => [code, tables[code][key]]));
}
const text = JSON.stringify(out, null, 1) + "\n";
if (!existsSync(outPath) || readFileSync(outPath, "utf8") !== text) {
  mkdirSync(dirname(outPath), { recursive: true });
  writeFileSync(outPath, text);
}
