#!/usr/bin/env node
// For translators: keeps a language's translation files of the lessons in
// step with the English. A translation file maps each translatable text's
// JSON pointer in the lesson to {"en": the English, "text": the translation}.
//   node tools/lesson_texts.mjs update CODE [LESSON_ID ...]   add the texts a file lacks, mark changed English
//   node tools/lesson_texts.mjs status CODE                   count missing and outdated translations per lesson
// Files live in data/curriculum/translations/CODE/<lesson id>.json.
import { readFileSync, writeFileSync, mkdirSync, existsSync, readdirSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const curriculum = join(dirname(fileURLToPath(import.meta.url)), "..", "data", "curriculum");
const [command, code, ...ids] = process.argv.slice(2);
if (!["update", "status"].includes(command) || !code || code === "en") {
  console.error("usage: lesson_texts.mjs update|status CODE [LESSON_ID ...]");
  process.exit(2);
}

const escape = (key) => String(key).replaceAll("~", "~0").replaceAll("/", "~1");

// Every translatable text of a lesson: an object holding an English string.
function texts(node, pointer = "", out = []) {
  if (Array.isArray(node)) node.forEach((item, i) => texts(item, `${pointer}/${i}`, out));
  else if (node && typeof node === "object") {
    if (typeof node.en === "string") out.push([pointer, node.en]);
    else for (const [key, value] of Object.entries(node)) texts(value, `${pointer}/${escape(key)}`, out);
  }
  return out;
}

const lessonIds = readdirSync(join(curriculum, "lessons"))
  .filter((name) => name.endsWith(".json"))
  .map((name) => name.slice(0, -5))
  .sort((a, b) => a.split(".").map(Number)[0] - b.split(".").map(Number)[0] || a.split(".").map(Number)[1] - b.split(".").map(Number)[1]);
const fileOf = (id) => join(curriculum, "translations", code, `${id}.json`);

for (const id of ids.length ? ids : lessonIds) {
  const lesson = JSON.parse(readFileSync(join(curriculum, "lessons", `${id}.json`), "utf8"));
  const existing = existsSync(fileOf(id)) ? JSON.parse(readFileSync(fileOf(id), "utf8")) : {};
  const entries = texts(lesson);
  if (command === "status") {
    const missing = entries.filter(([p]) => !existing[p]?.text).length;
    const outdated = entries.filter(([p, en]) => existing[p]?.text && existing[p].en !== en).length;
    if (missing || outdated) console.log(`${id}: ${missing} missing, ${outdated} of an older English text`);
    continue;
  }
  const updated = {};
  for (const [pointer, en] of entries) {
    const old = existing[pointer];
    // A changed English keeps the old translation beside the new English, marked, for the translator to redo.
    updated[pointer] = old && old.en !== en && old.text ? { en, text: "", was: { en: old.en, text: old.text } } : { en, text: old?.text ?? "" };
  }
  mkdirSync(dirname(fileOf(id)), { recursive: true });
  writeFileSync(fileOf(id), JSON.stringify(updated, null, 2) + "\n");
}
