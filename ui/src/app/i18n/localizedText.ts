// Texts that exist in several languages (content records): read in the order
// requested language, its content language, English, then the first non-empty
// entry in stored order.
import { DEFAULT_LANGUAGE_CODE, getLanguageRecord } from "./languages";

export type LocalizedText = Readonly<Partial<Record<string, string>>>;
export type LocalizedValue<T> = Readonly<Partial<Record<string, T>>>;

function preferredCodes(code: string): string[] {
  return [...new Set([code, getLanguageRecord(code).contentLanguageCode, DEFAULT_LANGUAGE_CODE])];
}

const isText = (value: unknown): value is string => typeof value === "string" && value.trim() !== "";

export function localizedText(map: LocalizedText | null | undefined, code: string, fallback = ""): string {
  if (!map) return fallback;
  for (const candidate of preferredCodes(code)) {
    const text = Object.prototype.hasOwnProperty.call(map, candidate) ? map[candidate] : undefined;
    if (isText(text)) return text;
  }
  return Object.values(map).find(isText) ?? fallback;
}

export class MissingLocalizedValueError extends Error {
  constructor(readonly languageCode: string) {
    super(`No localized value is available for app language "${languageCode}".`);
    this.name = "MissingLocalizedValueError";
  }
}

/** As localizedText, but any present value counts (empty texts too); nothing present throws. */
export function requireLocalizedValue<T>(map: LocalizedValue<T> | null | undefined, code: string): T {
  if (map) {
    for (const candidate of preferredCodes(code)) {
      if (Object.prototype.hasOwnProperty.call(map, candidate) && map[candidate] != null) {
        return map[candidate] as T;
      }
    }
    const first = Object.values(map).find((value) => value != null);
    if (first != null) return first as T;
  }
  throw new MissingLocalizedValueError(code);
}
