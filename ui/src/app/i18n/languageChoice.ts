// Where the language choice comes from at start and where it is kept: the
// start document's boot data (read by the core from the local settings) and
// the core's languages.setSelected, which writes both settings keys and tells
// every page through the "language-changed" event.
import { listen } from "@/bridge/events";
import { invoke } from "@/bridge/invoke";
import { DEFAULT_LANGUAGE_CODE, isLanguageCode, type LanguageCode } from "./languages";

/** A kept choice and its place in the order of changes. */
export interface LanguageChoiceChange {
  code: LanguageCode;
  revision: number;
}

export interface LanguageChoiceStore {
  /** The language to start in; synchronous so that the first paint has it. */
  initial(): LanguageCode;
  /** Keeps the choice for the next start. */
  save(code: LanguageCode): Promise<LanguageChoiceChange | void>;
  /** Choices made elsewhere (and echoes of this page's own); returns the stop operation. */
  subscribe?(listener: (change: LanguageChoiceChange) => void): () => void;
}

interface BootData {
  languageCode?: unknown;
}

export function bootLanguageCode(): LanguageCode | undefined {
  const boot = (globalThis as { __LOMARU_BOOT__?: BootData }).__LOMARU_BOOT__;
  return isLanguageCode(boot?.languageCode) ? boot.languageCode : undefined;
}

// Untyped until the host registers the language commands in the catalogue.
const setSelected = invoke as unknown as (name: string, args: object) => Promise<unknown>;

interface ChangePayload {
  language?: { code?: unknown };
  revision?: unknown;
}

function toChange(payload: ChangePayload | null | undefined): LanguageChoiceChange | undefined {
  const code = payload?.language?.code;
  const revision = payload?.revision;
  return isLanguageCode(code) && typeof revision === "number" ? { code, revision } : undefined;
}

export const coreLanguageChoice: LanguageChoiceStore = {
  initial: () => bootLanguageCode() ?? DEFAULT_LANGUAGE_CODE,
  save: async (code) => toChange((await setSelected("languages.setSelected", { code })) as ChangePayload),
  subscribe: (listener) =>
    listen<ChangePayload>("language-changed", (payload) => {
      const change = toChange(payload);
      if (change) listener(change);
    }),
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
      return { code, revision: saved.length };
    },
  };
}
