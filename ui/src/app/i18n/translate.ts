// Filling texts: placeholders are a name in braces ("{count}"); braces do not nest.
import { getLanguageRecord, type LanguageCode } from "./languages";
import type { PluralCategory, PluralTable, StringTable } from "./stringTables";

export type TranslateParams = Readonly<Record<string, unknown>>;

const PLACEHOLDER = /\{([^{}]+)\}/g;

/** Replaces every placeholder whose name has a defined value; others stay as written. */
export function fillPlaceholders(text: string, params?: TranslateParams): string {
  if (!params) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) => {
    if (!Object.prototype.hasOwnProperty.call(params, name)) return whole;
    const value = params[name];
    return value === undefined ? whole : String(value);
  });
}

/** The names of the placeholders in a text, in order of appearance. */
export function placeholderNames(text: string): string[] {
  return Array.from(text.matchAll(PLACEHOLDER), (match) => match[1]!);
}

/** The key's text with its placeholders filled; undefined for a missing key. */
export function translate(strings: StringTable, key: string, params?: TranslateParams): string | undefined {
  const text = Object.prototype.hasOwnProperty.call(strings, key) ? strings[key] : undefined;
  return text === undefined ? undefined : fillPlaceholders(text, params);
}

const pluralRules = new Map<string, Intl.PluralRules>();

/** CLDR cardinal plural category of `count` for a language (one rule object per locale). */
export function pluralCategory(code: LanguageCode, count: number): PluralCategory {
  const locale = getLanguageRecord(code).intlLocale;
  let rules = pluralRules.get(locale);
  if (!rules) {
    rules = new Intl.PluralRules(locale, { type: "cardinal" });
    pluralRules.set(locale, rules);
  }
  return rules.select(count) as PluralCategory;
}

/**
 * The plural text of a key for a count: the count's category, else "other",
 * else "one", else the first form, else the bare count. "{count}" is always
 * the count; other names come from `params`.
 */
export function translatePlural(
  code: LanguageCode,
  plurals: PluralTable,
  key: string,
  count: number,
  params?: TranslateParams,
): string {
  const forms = Object.prototype.hasOwnProperty.call(plurals, key) ? plurals[key] : undefined;
  const text =
    forms?.[pluralCategory(code, count)] ??
    forms?.other ??
    forms?.one ??
    (forms ? Object.values(forms).find((form) => form !== undefined) : undefined) ??
    String(count);
  return fillPlaceholders(text, { ...params, count });
}
