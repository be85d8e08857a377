// Where the language choice comes from at start and where it is kept: the
// start document's boot data (read by the core from the local settings) and
// the core's languages.setSelected, which writes both settings keys.
import { invoke } from "@/bridge/invoke";
import { DEFAULT_LANGUAGE_CODE, isLanguageCode, type LanguageCode } from "./languages";

export interface LanguageChoiceStore {
  /** The language to start in; synchronous so that the first paint has it. */
  initial(): LanguageCode;
  /** Keeps the choice for the next start. */
  save(code: LanguageCode): Promise<void>;
}

interface BootData {
  languageCode?: unknown;
}

export function bootLanguageCode(): LanguageCode | undefined {
  const boot = (globalThis as { __LOMARU_BOOT__?: BootData }).__LOMARU_BOOT__;
  return isLanguageCode(boot?.languageCode) ? boot.languageCode : undefined;
}

export const coreLanguageChoice: LanguageChoiceStore = {
  initial: () => bootLanguageCode() ?? DEFAULT_LANGUAGE_CODE,
  save: async (code) => {
    // Untyped until the host registers the language commands in the catalogue.
    await (invoke as unknown as (name: string, args: object) => Promise<unknown>)("languages.setSelected", { code });
  },
};

/** A store in memory, for tests and previews. */
export function memoryLanguageChoice(start: LanguageCode = DEFAULT_LANGUAGE_CODE): LanguageChoiceStore & {
  saved: LanguageCode[];
} {
  const saved: LanguageCode[] = [];
  return {
    saved,
    initial: () => saved.at(-1) ?? start,
    save: async (code) => {
      saved.push(code);
    },
  };
}
