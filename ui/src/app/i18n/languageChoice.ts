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
  save: async (code) => toChange(await invoke("languages.setSelected", { code })),
  subscribe: (listener) => {
    let listening = true;
    const deliver = (payload: ChangePayload | null | undefined) => {
      const change = toChange(payload);
      if (change && listening) listener(change);
    };
    const stop = listen("language-changed", deliver);
    // A change made before this page was listening reaches it through the current state.
    invoke("languages.selected").then(deliver, () => {});
    return () => {
      listening = false;
      stop();
    };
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
      return { code, revision: saved.length };
    },
  };
}
