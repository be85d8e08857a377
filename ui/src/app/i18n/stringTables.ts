// The string tables: English is part of the program; every other language is
// a separate module loaded on first use. A language's table is the English
// core and onboarding tables overlaid by its own core, then onboarding table.
import english from "../../../../data/strings/en.json";
import { isLanguageCode, type LanguageCode } from "./languages";

export type StringTable = Readonly<Record<string, string>>;
export type PluralCategory = "zero" | "one" | "two" | "few" | "many" | "other";
export type PluralForms = Partial<Record<PluralCategory, string>>;
export type PluralTable = Readonly<Record<string, PluralForms>>;

/** One language's file: {core, onboarding, plurals}. */
export interface StringTableFile {
  core: Record<string, string>;
  onboarding: Record<string, string>;
  plurals?: Record<string, PluralForms>;
}

/** The tables one language shows: merged texts and plural forms. */
export interface LanguageTables {
  code: LanguageCode;
  strings: StringTable;
  plurals: PluralTable;
}

export type TableLoader = () => Promise<StringTableFile>;

export const PLURAL_KEYS = [
  "daysLeft",
  "points",
  "todaysPlanTaskCount",
  "sessions",
  "wordsLabel",
  "cultureViews",
  "culturePhraseCount",
  "questions",
  "streakCelebrationExtended",
  "streakCelebrationBonus",
] as const;

const COUNTED_LABEL_KEYS = ["sessions", "wordsLabel", "cultureViews", "culturePhraseCount", "questions"] as const;

/** The one and other forms every language gets from its merged table. */
export function derivePluralForms(strings: StringTable): Record<string, PluralForms> {
  const text = (key: string) => strings[key];
  const forms: Record<string, PluralForms> = {};
  const put = (key: string, one: string | undefined, other: string | undefined) => {
    const entry: PluralForms = {};
    if (one !== undefined) entry.one = one;
    if (other !== undefined) entry.other = other;
    forms[key] = entry;
  };
  const daysLeft = text("daysLeft");
  const daysLeftWith = (daysText: string | undefined) =>
    daysLeft === undefined
      ? undefined
      : daysLeft.replaceAll("{daysLeft}", "{count}").replaceAll("{daysText}", daysText ?? "{daysText}");
  put("daysLeft", daysLeftWith(text("day")), daysLeftWith(text("days")));
  const counted = (label: string | undefined) => (label === undefined ? undefined : `{count} ${label}`);
  put("points", counted(text("point")), counted(text("points")));
  put("todaysPlanTaskCount", text("todaysPlanTaskCount"), text("todaysPlanTaskCountPlural"));
  for (const key of COUNTED_LABEL_KEYS) put(key, counted(text(key)), counted(text(key)));
  for (const key of ["streakCelebrationExtended", "streakCelebrationBonus"]) {
    put(key, text(`${key}One`), text(`${key}Other`));
  }
  return forms;
}

/** Merges a language's file over the English one and builds its plural forms. */
export function buildLanguageTables(
  code: LanguageCode,
  file: StringTableFile,
  englishFile: StringTableFile = english as StringTableFile,
): LanguageTables {
  const strings: Record<string, string> = {
    ...englishFile.core,
    ...englishFile.onboarding,
    ...file.core,
    ...file.onboarding,
  };
  const plurals = derivePluralForms(strings);
  for (const [key, explicit] of Object.entries(file.plurals ?? {})) {
    plurals[key] = { ...plurals[key], ...explicit };
  }
  return { code, strings: Object.freeze(strings), plurals: Object.freeze(plurals) };
}

// Each language other than English is its own module, fetched when first needed.
const modules = import.meta.glob<{ default: StringTableFile }>([
  "../../../../data/strings/*.json",
  "!../../../../data/strings/en.json",
  "!../../../../data/strings/identical-to-english.json",
]);

export const bundledLoaders: Partial<Record<LanguageCode, TableLoader>> = Object.fromEntries(
  Object.entries(modules).flatMap(([path, load]) => {
    const code = path.slice(path.lastIndexOf("/") + 1, -".json".length);
    return isLanguageCode(code) ? [[code, async () => (await load()).default] as const] : [];
  }),
);

/**
 * Loads and caches each language's tables for the document's life. English is
 * there from the start. A failed load is not cached, so choosing the language
 * again retries.
 */
export class StringTableCache {
  private readonly ready = new Map<LanguageCode, LanguageTables>();
  private readonly pending = new Map<LanguageCode, Promise<LanguageTables>>();
  readonly english: LanguageTables;

  constructor(
    private readonly loaders: Partial<Record<LanguageCode, TableLoader>> = bundledLoaders,
    private readonly englishFile: StringTableFile = english as StringTableFile,
  ) {
    this.english = buildLanguageTables("en", englishFile, englishFile);
    this.ready.set("en", this.english);
  }

  /** The tables when they are already loaded. */
  peek(code: LanguageCode): LanguageTables | undefined {
    return this.ready.get(code);
  }

  load(code: LanguageCode): Promise<LanguageTables> {
    const done = this.ready.get(code);
    if (done) return Promise.resolve(done);
    let inFlight = this.pending.get(code);
    if (!inFlight) {
      const loader = this.loaders[code];
      inFlight = (async () => {
        if (!loader) throw new Error(`No string tables for language ${code}`);
        // Core and onboarding tables arrive together in one module.
        const tables = buildLanguageTables(code, await loader(), this.englishFile);
        this.ready.set(code, tables);
        return tables;
      })().finally(() => this.pending.delete(code));
      this.pending.set(code, inFlight);
    }
    return inFlight;
  }
}

export const stringTables = new StringTableCache();

/** Loads a language's tables ahead of the first paint. Never rejects. */
export async function preloadStringTables(code: LanguageCode): Promise<void> {
  try {
    await stringTables.load(code);
  } catch {
    // The strings service reports the failure when it switches language.
  }
}
