// The thirteen interface languages. The records are data shared with the core
// (data/languages.json, from which app/generated/languageRegistry.ts is made).
import { CONTENT_BUILD_ORDER, LANGUAGE_CODES, LANGUAGE_REGISTRY } from "@/app/generated/languageRegistry";

export { CONTENT_BUILD_ORDER, LANGUAGE_CODES };

export type LanguageCode = (typeof LANGUAGE_CODES)[number];

export const DEFAULT_LANGUAGE_CODE: LanguageCode = "en";

/** Member names used by content tables (Japanese and Korean have none). */
export const LanguageCodes = {
  ENGLISH: "en",
  FRENCH: "fr",
  PORTUGUESE: "pt-BR",
  GERMAN: "de-DE",
  INDONESIAN: "id-ID",
  SPANISH: "es-419",
  ITALIAN: "it-IT",
  RUSSIAN: "ru-RU",
  VIETNAMESE: "vi-VN",
  SIMPLIFIED_CHINESE: "zh-CN",
  MANDARIN: "zh-TW",
} as const satisfies Record<string, LanguageCode>;

export type ThaiDisplayMode = "thai" | "romanization" | "zhuyin" | "hanzi";
export type LanguageFeature = "chinesePhonetics";

export interface FontStylesheet {
  id: string;
  href: string;
}

export interface LanguageRecord {
  code: LanguageCode;
  name: string;
  nativeName: string;
  badge: string;
  intlLocale: string;
  documentLanguage: string;
  contentLanguageCode: LanguageCode;
  bodyClassName: string | null;
  fontStylesheet: FontStylesheet | null;
  features: Record<LanguageFeature, boolean>;
  thaiTextDisplay: {
    modes: ThaiDisplayMode[];
    labels: Record<ThaiDisplayMode, string>;
  };
  memberName: string | null;
}

export interface LanguageSummary {
  code: LanguageCode;
  name: string;
  nativeName: string;
}

/** Every record, in registry order (the order of the pickers). */
export const LANGUAGE_RECORDS: readonly LanguageRecord[] = LANGUAGE_REGISTRY as LanguageRecord[];

const byCode = new Map<string, LanguageRecord>(LANGUAGE_RECORDS.map((record) => [record.code, record]));

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === "string" && byCode.has(value);
}

/** Any value that is not one of the thirteen codes gives the English record. */
export function getLanguageRecord(code: unknown): LanguageRecord {
  return (isLanguageCode(code) ? byCode.get(code) : undefined) ?? byCode.get(DEFAULT_LANGUAGE_CODE)!;
}

export function getLanguageSummary(code: unknown): LanguageSummary {
  const { code: resolved, name, nativeName } = getLanguageRecord(code);
  return { code: resolved, name, nativeName };
}

/** The language whose content (curriculum, dictionary) is used for `code`. */
export function getContentLanguageSummary(code: unknown): LanguageSummary {
  return getLanguageSummary(getLanguageRecord(code).contentLanguageCode);
}

export function languageFeature(code: unknown, feature: LanguageFeature): boolean {
  return getLanguageRecord(code).features[feature] === true;
}
