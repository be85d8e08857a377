// The language service: the selected interface language, changed at once in
// every screen, kept through the choice store and applied to the document.
import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { applyDocumentLanguage } from "./documentLanguage";
import { coreLanguageChoice, type LanguageChoiceStore } from "./languageChoice";
import {
  getLanguageRecord,
  getLanguageSummary,
  isLanguageCode,
  LANGUAGE_RECORDS,
  type LanguageCode,
  type LanguageRecord,
  type LanguageSummary,
} from "./languages";

export interface LanguageContextValue {
  languageCode: LanguageCode;
  /** The selected language's record. */
  language: LanguageRecord;
  selectedLanguage: LanguageSummary;
  /** Makes the language selected, applies it to the document and keeps it. */
  setSelectedLanguage(language: LanguageCode | Pick<LanguageSummary, "code">): Promise<void>;
  /** Every language, in picker order. */
  languages: readonly LanguageRecord[];
}

const LanguageContext = createContext<LanguageContextValue | null>(null);

export function LanguageProvider({
  children,
  store = coreLanguageChoice,
}: {
  children: ReactNode;
  store?: LanguageChoiceStore;
}) {
  const [languageCode, setLanguageCode] = useState<LanguageCode>(() => store.initial());

  // Before paint, so the first frame already has the language's attributes and face.
  useLayoutEffect(() => applyDocumentLanguage(languageCode), [languageCode]);

  // Changes announced by the core: this page's own echoes and anything older
  // than what this page already knows are ignored.
  const savesInFlight = useRef(0);
  const knownRevision = useRef(0);
  useEffect(
    () =>
      store.subscribe?.((change) => {
        if (savesInFlight.current > 0 || change.revision <= knownRevision.current) return;
        knownRevision.current = change.revision;
        setLanguageCode(change.code);
      }),
    [store],
  );

  const setSelectedLanguage = useCallback(
    async (language: LanguageCode | Pick<LanguageSummary, "code">) => {
      const code = typeof language === "string" ? language : language.code;
      if (!isLanguageCode(code)) return;
      setLanguageCode(code);
      applyDocumentLanguage(code);
      savesInFlight.current += 1;
      try {
        const kept = await store.save(code);
        if (kept) knownRevision.current = Math.max(knownRevision.current, kept.revision);
      } catch (error) {
        // The interface stays in the new language for this run.
        console.error("Failed to save the interface language:", error);
      } finally {
        savesInFlight.current -= 1;
      }
    },
    [store],
  );

  const value = useMemo<LanguageContextValue>(
    () => ({
      languageCode,
      language: getLanguageRecord(languageCode),
      selectedLanguage: getLanguageSummary(languageCode),
      setSelectedLanguage,
      languages: LANGUAGE_RECORDS,
    }),
    [languageCode, setSelectedLanguage],
  );
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

export function useLanguage(): LanguageContextValue {
  const value = useContext(LanguageContext);
  if (!value) throw new Error("useLanguage must be used inside LanguageProvider");
  return value;
}

/** The selected language when a LanguageProvider is present. */
export function useOptionalLanguage(): LanguageContextValue | null {
  return useContext(LanguageContext);
}
