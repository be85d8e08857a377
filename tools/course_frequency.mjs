#!/usr/bin/env node
// How common the course's new words are: for each unit, the share of the
// vocabulary entries its lessons teach that are among the 5,000 and the 20,000
// most frequent words of the Thai National Corpus (the PyThaiNLP frequency list
// in ../shared/data/dictionary/raw/pythainlp/tnc_freq.txt, "word<TAB>count"
// sorted by count, so a word's line number is its rank).
//   node tools/course_frequency.mjs [--lessons] [--missing] [--freq PATH]
//     --lessons   also print the shares of every lesson
//     --missing   also list the entries outside the 20,000 most frequent words
//     --freq      another copy of tnc_freq.txt
// An entry is found when each of its words is: a word the corpus lists is found
// by its own rank; any other is cut into words of the frequency list (see cut()
// and "pieces" below), and every word of the cut must rank within the limit. A
// phrase (several words in its romanization) is found when its own rank or that
// of each of its words is within the limit. Digits (555, 90) and the marks ๆ and ฯ
// always count as found. Of an entry with alternatives ("ครับ/ค่ะ", "สิ/ซิ"),
// one found alternative is enough.
// The frequency list is source data outside the repository: without it the
// script says so and exits without a report.
import { readFileSync, readdirSync, existsSync } from "node:fs";
import { join, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const repo = join(dirname(fileURLToPath(import.meta.url)), "..");
const args = process.argv.slice(2);
const flag = (name) => args.includes(name);
const freqAt = args.indexOf("--freq");
const freqPath = resolve(
  freqAt >= 0 ? args[freqAt + 1] ?? "" : join(repo, "..", "shared", "data", "dictionary", "raw", "pythainlp", "tnc_freq.txt"),
);
const LIMITS = [5000, 20000];

if (!existsSync(freqPath)) {
  console.log(`No frequency report: the Thai National Corpus list is not at ${freqPath}.`);
  console.log("It comes with the shared dictionary source data (../shared/data/dictionary); pass another copy with --freq PATH.");
  process.exit(0);
}

// Rank of every Thai-script word of the list (1 = most frequent).
const rank = new Map();
const isThai = (s) => /^[\u0E00-\u0E7F.]+$/u.test(s);
readFileSync(freqPath, "utf8")
  .split("\n")
  .forEach((line, i) => {
    const word = line.split("\t")[0];
    if (word && isThai(word) && !rank.has(word)) rank.set(word, i + 1);
  });
// The corpus was cut by a machine, so its list also holds pieces of words it did
// not know (ดรา from ดรามา). A piece of a cut must therefore also be a headword of
// PyThaiNLP's word list beside it; an entry that is itself in the frequency list
// needs no cut.
const headwordsPath = join(dirname(freqPath), "words_th.txt");
const headwords = existsSync(headwordsPath) ? new Set(readFileSync(headwordsPath, "utf8").split("\n")) : null;
const pieces = new Set([...rank.keys()].filter((w) => (headwords ? headwords.has(w) : [...w].length > 1) || w === "ณ"));
const longest = Math.max(...[...pieces].map((w) => w.length));

// The cut of one spelling into pieces, or null when there is none. A word is cut
// into the fewest pieces (then the one whose rarest piece is most frequent); a
// phrase, whose words the romanization shows, into the pieces whose rarest is
// most frequent (then the fewest), and the phrase itself is not one of them.
function cut(s, phrase) {
  const best = new Array(s.length + 1).fill(null);
  best[0] = { words: [], worst: 0 };
  for (let i = 0; i < s.length; i++) {
    if (!best[i]) continue;
    for (let j = i + 1; j <= Math.min(s.length, i + longest); j++) {
      const piece = s.slice(i, j);
      if (!pieces.has(piece) || (phrase && piece === s)) continue;
      const next = { words: [...best[i].words, piece], worst: Math.max(best[i].worst, rank.get(piece)) };
      const old = best[j];
      const fewer = old && (next.words.length - old.words.length || next.worst - old.worst);
      const rarer = old && (next.worst - old.worst || next.words.length - old.words.length);
      if (!old || (phrase ? rarer : fewer) < 0) best[j] = next;
    }
  }
  return best[s.length];
}

// The rank an entry needs to be found: that of its own spelling when the corpus
// lists it, or else that of the rarest word of its cut. A phrase (several words
// in its romanization: ตาบอดสี dtaa bɔ̀ɔt sǐi) is also found through its words
// when the corpus happens to list the whole phrase as a rare word.
function spellingRank(thai, roman) {
  const s = thai.replace(/[\s0-9ๆฯ]+/gu, "");
  if (!s) return 0;
  const own = rank.get(s) ?? rank.get(thai.replace(/\s+/gu, "")) ?? Infinity;
  const phrase = roman.trim().split(/\s+/u).length > 1;
  if (own < Infinity && !phrase) return own;
  const words = cut(s, phrase);
  return Math.min(own, words ? words.worst : Infinity);
}

// Of an entry with alternatives, the best one counts.
function entryRank(item) {
  const romans = (item.phonetic ?? "").split("/");
  return Math.min(...item.thai.split("/").map((thai, i) => spellingRank(thai, romans[i] ?? "")));
}

const ids = readdirSync(join(repo, "data", "curriculum", "lessons"))
  .filter((name) => /^\d+\.\d+\.json$/.test(name))
  .map((name) => name.slice(0, -5).split(".").map(Number))
  .sort((a, b) => a[0] - b[0] || a[1] - b[1]);

const units = new Map(); // unit -> {entries, found: [n5k, n20k], lessons: [...]}
const missing = [];
for (const [unit, number] of ids) {
  const id = `${unit}.${number}`;
  const lesson = JSON.parse(readFileSync(join(repo, "data", "curriculum", "lessons", `${id}.json`), "utf8"));
  const found = [0, 0];
  for (const item of lesson.vocabulary) {
    const r = entryRank(item);
    LIMITS.forEach((limit, k) => (found[k] += r <= limit));
    if (r > LIMITS[1]) missing.push(`${id} ${item.thai}`);
  }
  if (!units.has(unit)) units.set(unit, { entries: 0, found: [0, 0], lessons: [] });
  const u = units.get(unit);
  u.entries += lesson.vocabulary.length;
  found.forEach((n, k) => (u.found[k] += n));
  u.lessons.push({ id, entries: lesson.vocabulary.length, found });
}

const percent = (n, of) => `${((100 * n) / of).toFixed(1)} %`.padStart(7);
console.log(`Frequency list: ${freqPath} (${rank.size} Thai words)`);
if (!headwords) console.log(`(no ${headwordsPath}: any listed word of two letters or more may be a piece of a cut)`);
console.log("Unit  Entries  Top 5k   Top 20k");
for (const [unit, u] of units) {
  console.log(`${String(unit).padEnd(4)}  ${String(u.entries).padStart(7)}  ${percent(u.found[0], u.entries)}  ${percent(u.found[1], u.entries)}`);
  if (flag("--lessons")) {
    for (const l of u.lessons) {
      console.log(`  ${l.id.padEnd(5)} ${String(l.entries).padStart(5)}  ${percent(l.found[0], l.entries)}  ${percent(l.found[1], l.entries)}`);
    }
  }
}
if (flag("--missing")) {
  console.log(`\nEntries outside the ${LIMITS[1]} most frequent words (${missing.length}):`);
  for (const line of missing) console.log(`  ${line}`);
}
