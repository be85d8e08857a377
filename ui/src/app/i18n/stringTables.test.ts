// Checks of the shipped tables: English holds exactly the key inventory, every
// other language a subset with no empty texts and no placeholder that English
// lacks.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { LANGUAGE_CODES } from "./languages";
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

describe("string tables", () => {
  it("has one table file per interface language", () => {
    const files = readdirSync(join(root, "data/strings")).filter((name) => name.endsWith(".json"));
    expect(files.map((name) => name.replace(/\.json$/, "")).sort()).toEqual([...LANGUAGE_CODES].sort());
  });

  it("English holds exactly the key inventory", () => {
    expect(Object.keys(english.core).sort()).toEqual([...inventory.core].sort());
    expect(Object.keys(english.onboarding).sort()).toEqual([...inventory.onboarding].sort());
    expect(Object.keys(english.plurals ?? {}).sort()).toEqual([...inventory.plurals].sort());
    expect([...PLURAL_KEYS].sort()).toEqual([...inventory.plurals].sort());
    expect(inventory.onboarding.every((key) => key.startsWith("onboardingV2"))).toBe(true);
  });

  it.each(LANGUAGE_CODES)("%s: keys, texts and placeholders fit the English table", (code) => {
    const table = readTable(code);
    const faults: string[] = [];
    for (const part of ["core", "onboarding"] as const) {
      for (const [key, text] of Object.entries(table[part] ?? {})) {
        const englishText = english[part][key];
        if (englishText === undefined) {
          faults.push(`${part}.${key}: not an English key`);
          continue;
        }
        if (typeof text !== "string" || text.trim() === "") faults.push(`${part}.${key}: empty text`);
        else {
          const known = new Set(placeholderNames(englishText));
          for (const name of placeholderNames(text)) {
            if (!known.has(name)) faults.push(`${part}.${key}: placeholder {${name}} is not in the English text`);
          }
        }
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
