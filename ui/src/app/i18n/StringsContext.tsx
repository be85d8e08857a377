// The strings service: the tables of the selected language, merged over
// English, with translate (t) and translatePlural (tp).
import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { useRequest } from "@/bridge/useCommand";
import { bootLanguageCode } from "./languageChoice";
import { useOptionalLanguage } from "./LanguageContext";
import type { LanguageCode } from "./languages";
import {
  preloadStringTables,
  stringTables,
  type LanguageTables,
  type StringTable,
  type StringTableCache,
} from "./stringTables";
import { translate, translatePlural, type TranslateParams } from "./translate";

export interface StringsContextValue {
  /** The key's text with placeholders filled; "" for a missing key. */
  t(key: string, params?: TranslateParams): string;
  /** The plural text of the key for `count`. */
  tp(key: string, count: number, params?: TranslateParams): string;
  /** The language whose tables are in use. */
  languageCode: LanguageCode;
  /** True when the selected language's tables are in use (English after a failed load). */
  isLoaded: boolean;
  /** The merged table in use. */
  strings: StringTable;
}

interface ShownTables {
  tables: LanguageTables;
  languageCode: LanguageCode;
  settledFor: LanguageCode | null;
}

function contextValue(shown: ShownTables, requested: LanguageCode): StringsContextValue {
  const { tables, languageCode } = shown;
  return {
    t: (key, params) => translate(tables.strings, key, params) ?? "",
    tp: (key, count, params) => translatePlural(tables.code, tables.plurals, key, count, params),
    languageCode,
    isLoaded: shown.settledFor === requested,
    strings: tables.strings,
  };
}

const englishValue = contextValue(
  { tables: stringTables.english, languageCode: "en", settledFor: "en" },
  "en",
);

// The start language's tables are fetched as soon as the interface's code
// runs, so they are usually in the cache by the first paint.
const startLanguage = bootLanguageCode();
if (startLanguage) void preloadStringTables(startLanguage);

const StringsContext = createContext<StringsContextValue | null>(null);

export function StringsProvider({
  children,
  languageCode: languageProp,
  cache = stringTables,
}: {
  children: ReactNode;
  /** The language to show; the selected language when absent. */
  languageCode?: LanguageCode;
  cache?: StringTableCache;
}) {
  const language = useOptionalLanguage();
  const requested = languageProp ?? language?.languageCode ?? "en";
  const [shown, setShown] = useState<ShownTables>(() => {
    const ready = cache.peek(requested);
    return ready
      ? { tables: ready, languageCode: requested, settledFor: requested }
      : { tables: cache.english, languageCode: "en", settledFor: null };
  });

  const ready = cache.peek(requested);
  useEffect(() => {
    if (ready) {
      setShown((current) =>
        current.tables === ready && current.settledFor === requested
          ? current
          : { tables: ready, languageCode: requested, settledFor: requested },
      );
    } else {
      // Until the tables arrive the previous ones stay.
      setShown((previous) => (previous.settledFor === null ? previous : { ...previous, settledFor: null }));
    }
  }, [requested, cache, ready]);
  // A change superseded before its tables arrive is dropped.
  useRequest(ready ? null : () => cache.load(requested), [requested, cache, ready === undefined], {
    onSuccess: (tables) => setShown({ tables, languageCode: requested, settledFor: requested }),
    onError: (error) => {
      console.error("[UIStringsContext] Failed to load strings:", error);
      setShown({ tables: cache.english, languageCode: requested, settledFor: requested });
    },
  });

  const documentTitle = shown.tables.strings.documentTitle;
  useEffect(() => {
    if (documentTitle !== undefined) document.title = documentTitle;
  }, [shown.tables, documentTitle]);

  const value = useMemo(() => contextValue(shown, requested), [shown, requested]);
  return <StringsContext.Provider value={value}>{children}</StringsContext.Provider>;
}

/** The strings in use; English outside a StringsProvider. */
export function useStrings(): StringsContextValue {
  return useContext(StringsContext) ?? englishValue;
}
