// Checks of the shipped tables: English holds exactly the key inventory; every
// other language holds every English key with the same placeholders, no empty
// text, the plural forms its language needs, and no text left in English that
// nobody reviewed (tools/strings_review.mjs lists those).
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { getLanguageRecord, LANGUAGE_CODES } from "./languages";
import { placeholderNames } from "./translate";
import { PLURAL_KEYS, type StringTableFile } from "./stringTables";

const root = join(__dirname, "../../../..");
const inventory = JSON.parse(readFileSync(join(root, "tests/strings/inventory.json"), "utf8")) as {
  core: string[];
  onboarding: string[];
  plurals: string[];
};
const readTable = (code: string) =>
  JSON.parse(readFileSync(join(root, "data/strings", `${code}.json`), "utf8")) as StringTableFile;
const english = readTable("en");
const PLURAL_CATEGORIES = ["zero", "one", "two", "few", "many", "other"];
const TRANSLATED = LANGUAGE_CODES.filter((code) => code !== "en");
const sortedPlaceholders = (text: string) => [...new Set(placeholderNames(text))].sort();

interface LanguageReview {
  identical: { key: string; text: string; standing: "neutral" | "glossary" | "allowed" | "unreviewed" }[];
  faults: string[];
}
interface Review {
  shared: string[];
  languages: Record<string, LanguageReview>;
}
// The review script exits with 1 when it finds a fault; its JSON is complete either way.
function runReview(dataRoot: string): Review {
  const script = join(root, "tools/strings_review.mjs");
  const run = spawnSync(process.execPath, [script, "--json", "--root", dataRoot], { encoding: "utf8" });
  if (run.status !== 0 && run.status !== 1) throw new Error(`strings_review.mjs failed: ${run.stderr}`);
  return JSON.parse(run.stdout) as Review;
}

describe("string tables", () => {
  it("has one table file per interface language", () => {
    const files = readdirSync(join(root, "data/strings")).filter(
      (name) => name.endsWith(".json") && name !== "identical-to-english.json",
    );
    expect(files.map((name) => name.replace(/\.json$/, "")).sort()).toEqual([...LANGUAGE_CODES].sort());
  });

  it("English holds exactly the key inventory", () => {
    expect(Object.keys(english.core).sort()).toEqual([...inventory.core].sort());
    expect(Object.keys(english.onboarding).sort()).toEqual([...inventory.onboarding].sort());
    expect(Object.keys(english.plurals ?? {}).sort()).toEqual([...inventory.plurals].sort());
    expect([...PLURAL_KEYS].sort()).toEqual([...inventory.plurals].sort());
    expect(inventory.onboarding.every((key) => key.startsWith("onboardingV2"))).toBe(true);
  });

  it.each(LANGUAGE_CODES)("%s: every English key, with the same placeholders and no empty text", (code) => {
    const table = readTable(code);
    const faults: string[] = [];
    for (const part of ["core", "onboarding"] as const) {
      for (const key of Object.keys(english[part])) {
        if (!Object.prototype.hasOwnProperty.call(table[part] ?? {}, key)) faults.push(`${part}.${key}: missing`);
      }
      for (const [key, text] of Object.entries(table[part] ?? {})) {
        const englishText = english[part][key];
        if (englishText === undefined) {
          faults.push(`${part}.${key}: not an English key`);
          continue;
        }
        if (typeof text !== "string" || text.trim() === "") faults.push(`${part}.${key}: empty text`);
        else if (sortedPlaceholders(text).join() !== sortedPlaceholders(englishText).join()) {
          faults.push(
            `${part}.${key}: placeholders {${sortedPlaceholders(text).join("},{")}} differ from English {${sortedPlaceholders(englishText).join("},{")}}`,
          );
        }
      }
    }
    // Every plural key with a form for each category the language's plural rules use.
    const categories = new Intl.PluralRules(getLanguageRecord(code).intlLocale).resolvedOptions().pluralCategories;
    for (const key of inventory.plurals) {
      const forms = table.plurals?.[key] ?? {};
      for (const category of categories) {
        if (forms[category as keyof typeof forms] === undefined) faults.push(`plurals.${key}.${category}: missing`);
      }
    }
    for (const [key, forms] of Object.entries(table.plurals ?? {})) {
      if (!inventory.plurals.includes(key)) faults.push(`plurals.${key}: not a plural key`);
      for (const [category, text] of Object.entries(forms)) {
        if (!PLURAL_CATEGORIES.includes(category)) faults.push(`plurals.${key}.${category}: not a plural category`);
        if (typeof text !== "string" || text.trim() === "") faults.push(`plurals.${key}.${category}: empty text`);
        else if (placeholderNames(text).some((name) => name !== "count")) {
          faults.push(`plurals.${key}.${category}: only {count} is filled in plural texts`);
        }
      }
    }
    expect(faults).toEqual([]);
  });
});

describe("texts left in English", () => {
  const review = runReview(root);

  it.each(TRANSLATED)("%s: every text identical to English is reviewed", (code) => {
    const { identical, faults } = review.languages[code]!;
    const unreviewed = identical.filter((entry) => entry.standing === "unreviewed").map((entry) => `${entry.key}: ${entry.text}`);
    expect([...unreviewed, ...faults]).toEqual([]);
  });

  it("the entries kept by every language name real keys and a reason", () => {
    expect(review.shared).toEqual([]);
  });

  it("tells an untranslated text from a neutral, glossary or allowed one, and a stale allow-list entry", () => {
    const englishFile: StringTableFile = {
      core: { settings: "Settings", count: "{count}/{max}", test: "4. Test", brand: "Zuda Games", renamed: "Version", polite: "(ครับ)" },
      onboarding: {},
      plurals: { points: { one: "{count} point", other: "{count} points" } },
    };
    const french: StringTableFile = { ...englishFile, core: { ...englishFile.core, renamed: "Édition" } };
    const folder = mkdtempSync(join(tmpdir(), "strings-review-"));
    try {
      const strings = join(folder, "data/strings");
      mkdirSync(strings, { recursive: true });
      writeFileSync(join(strings, "en.json"), JSON.stringify(englishFile));
      writeFileSync(join(strings, "fr.json"), JSON.stringify(french));
      writeFileSync(
        join(strings, "GLOSSARY.md"),
        "## fr — Français\n\n| English | Français |\n|---|---|\n| test | test |\n| points / weekly points | points / points hebdomadaires |\n",
      );
      writeFileSync(
        join(strings, "identical-to-english.json"),
        JSON.stringify({ "*": { "core.brand": "name", "core.gone": "was a name" }, fr: { "core.renamed": "French word" } }),
      );
      const { shared, languages } = runReview(folder);
      expect(Object.fromEntries(languages.fr!.identical.map((entry) => [entry.key, entry.standing]))).toEqual({
        "core.settings": "unreviewed",
        "core.count": "neutral",
        "core.test": "glossary",
        "core.brand": "allowed",
        "core.polite": "neutral",
        "plurals.points.one": "unreviewed",
        "plurals.points.other": "glossary",
      });
      expect(languages.fr!.faults).toEqual(["fr: allow-list entry core.renamed no longer equals the English text"]);
      expect(shared).toEqual(["*: allow-list entry core.gone is not an English key"]);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
