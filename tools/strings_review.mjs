#!/usr/bin/env node
// For translators and reviewers: lists the texts of a string table that are
// written exactly as in English, so that a text nobody translated cannot pass
// for one kept on purpose.
//   node tools/strings_review.mjs [CODE ...]        texts identical to English that nobody has reviewed
//   node tools/strings_review.mjs --all [CODE ...]  every identical text, with why it may stay
//   --json prints the review as one JSON object; --root DIR reads DIR/data/strings.
// An identical text may stay when it has no Latin letter outside its
// placeholders (numbers, Thai, "{count}/{max}"), when it is a term of the
// language's section of data/strings/GLOSSARY.md, or when it is listed in
// data/strings/identical-to-english.json with a reason: under "*" for texts
// every language keeps (names, addresses, symbols), else under the language.
// Exits with 1 when a text is unreviewed or an allow-list entry no longer
// applies. The string table test runs this script.
import { readFileSync, readdirSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const PLACEHOLDER = /\{[^{}]+\}/g;
const LATIN_LETTER = /\p{Script=Latin}/u;

export const ALL_LANGUAGES = "*";

/** The repository's string tables: {english, tables: {code: table}, glossary, allowList}. */
export function loadStrings(root) {
  const folder = join(root, "data", "strings");
  const readJson = (name) => JSON.parse(readFileSync(join(folder, name), "utf8"));
  const tables = {};
  for (const name of readdirSync(folder).sort()) {
    if (!name.endsWith(".json") || name === "en.json" || name === "identical-to-english.json") continue;
    tables[name.slice(0, -5)] = readJson(name);
  }
  return {
    english: readJson("en.json"),
    tables,
    glossary: glossaryTerms(readFileSync(join(folder, "GLOSSARY.md"), "utf8")),
    allowList: readJson("identical-to-english.json"),
  };
}

/** Every text of a table as [key, text]: "core.x", "onboarding.x", "plurals.x.one". */
export function tableTexts(table) {
  const out = [];
  for (const part of ["core", "onboarding"]) {
    for (const [key, text] of Object.entries(table[part] ?? {})) out.push([`${part}.${key}`, text]);
  }
  for (const [key, forms] of Object.entries(table.plurals ?? {})) {
    for (const [category, text] of Object.entries(forms)) out.push([`plurals.${key}.${category}`, text]);
  }
  return out;
}

// A text or glossary term reduced to its words: no placeholders, digits or
// punctuation, lower case, single blanks.
const words = (text) =>
  text
    .replace(PLACEHOLDER, " ")
    .replace(/[^\p{L}\p{M}\s'’-]/gu, " ")
    .replace(/\s+/g, " ")
    .trim()
    .toLocaleLowerCase("en");

/**
 * The terms of each language's glossary section ("## CODE — name" and a table
 * whose second column is the language's term). A cell gives its whole text and
 * each part between "/", "(", ")", ",", ";" and ":".
 */
export function glossaryTerms(markdown) {
  const terms = {};
  let code;
  for (const line of markdown.split("\n")) {
    const heading = line.match(/^##\s+(\S+)\s+—/);
    if (heading) {
      code = heading[1];
      terms[code] = new Set();
      continue;
    }
    if (!code || !line.startsWith("|")) continue;
    const cells = line.split("|").slice(1, -1).map((cell) => cell.trim());
    if (cells.length < 2 || /^-+$/.test(cells[1]) || cells[0] === "English") continue;
    for (const part of [cells[1], ...cells[1].split(/[/(),;:：（）]/)]) {
      const term = words(part);
      if (term) terms[code].add(term);
    }
  }
  return terms;
}

/**
 * The review of one language: every text identical to English with its
 * standing ("neutral", "glossary", "allowed" with the reason, or "unreviewed"),
 * and the faults of its allow-list (entries for keys that are not English keys
 * or whose text is no longer identical).
 */
export function reviewLanguage({ english, tables, glossary, allowList }, code) {
  const table = tables[code];
  const englishTexts = new Map(tableTexts(english));
  const shared = allowList[ALL_LANGUAGES] ?? {};
  const own = allowList[code] ?? {};
  const terms = glossary[code] ?? new Set();
  const identical = [];
  for (const [key, text] of tableTexts(table)) {
    if (englishTexts.get(key) !== text) continue;
    const entry = { key, text };
    if (!LATIN_LETTER.test(text.replace(PLACEHOLDER, ""))) entry.standing = "neutral";
    else if (own[key]) Object.assign(entry, { standing: "allowed", reason: own[key] });
    else if (shared[key]) Object.assign(entry, { standing: "allowed", reason: shared[key] });
    else if (terms.has(words(text))) entry.standing = "glossary";
    else entry.standing = "unreviewed";
    identical.push(entry);
  }
  const identicalKeys = new Set(identical.map((entry) => entry.key));
  const faults = [];
  for (const [key, reason] of Object.entries(own)) {
    if (!englishTexts.has(key)) faults.push(`${code}: allow-list entry ${key} is not an English key`);
    else if (!identicalKeys.has(key)) faults.push(`${code}: allow-list entry ${key} no longer equals the English text`);
    if (typeof reason !== "string" || reason.trim() === "") faults.push(`${code}: allow-list entry ${key} gives no reason`);
  }
  return { identical, faults };
}

/** Faults of the entries every language shares: unknown keys, no reason, kept by no language. */
export function reviewSharedEntries(strings) {
  const shared = strings.allowList[ALL_LANGUAGES] ?? {};
  const englishTexts = new Map(tableTexts(strings.english));
  const faults = [];
  for (const [key, reason] of Object.entries(shared)) {
    if (!englishTexts.has(key)) faults.push(`*: allow-list entry ${key} is not an English key`);
    else if (!Object.values(strings.tables).some((table) => new Map(tableTexts(table)).get(key) === englishTexts.get(key))) {
      faults.push(`*: allow-list entry ${key} is identical to English in no language`);
    }
    if (typeof reason !== "string" || reason.trim() === "") faults.push(`*: allow-list entry ${key} gives no reason`);
  }
  for (const code of Object.keys(strings.allowList)) {
    if (code !== ALL_LANGUAGES && !strings.tables[code]) faults.push(`allow-list section ${code} is not a language`);
  }
  return faults;
}

function main(argv) {
  const options = { all: false, json: false, root: join(dirname(fileURLToPath(import.meta.url)), "..") };
  const codes = [];
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === "--all") options.all = true;
    else if (argv[i] === "--json") options.json = true;
    else if (argv[i] === "--root" && i + 1 < argv.length) options.root = argv[++i];
    else if (argv[i].startsWith("--")) {
      console.error("usage: strings_review.mjs [--all] [--json] [--root DIR] [CODE ...]");
      return 2;
    } else codes.push(argv[i]);
  }
  const strings = loadStrings(options.root);
  const unknown = codes.filter((code) => !strings.tables[code]);
  if (unknown.length) {
    console.error(`unknown language: ${unknown.join(", ")}`);
    return 2;
  }
  const chosen = codes.length ? codes : Object.keys(strings.tables);
  const shared = reviewSharedEntries(strings);
  if (options.json) {
    const languages = Object.fromEntries(chosen.map((code) => [code, reviewLanguage(strings, code)]));
    console.log(JSON.stringify({ shared, languages }, null, 2));
    const unreviewed = Object.values(languages).some(
      ({ identical, faults }) => faults.length || identical.some((entry) => entry.standing === "unreviewed"),
    );
    return shared.length || unreviewed ? 1 : 0;
  }
  let problems = 0;
  for (const fault of shared) {
    console.log(fault);
    problems++;
  }
  for (const code of chosen) {
    const { identical, faults } = reviewLanguage(strings, code);
    const unreviewed = identical.filter((entry) => entry.standing === "unreviewed");
    const shown = options.all ? identical : unreviewed;
    console.log(`${code}: ${identical.length} identical to English, ${unreviewed.length} unreviewed`);
    for (const entry of shown) {
      const why = entry.standing === "allowed" ? `allowed: ${entry.reason}` : entry.standing;
      console.log(`  ${entry.key} ${JSON.stringify(entry.text)}  [${why}]`);
    }
    for (const fault of faults) console.log(`  ${fault}`);
    problems += unreviewed.length + faults.length;
  }
  return problems ? 1 : 0;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  process.exitCode = main(process.argv.slice(2));
}
