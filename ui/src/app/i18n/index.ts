// Interface languages and strings. Provider order: LanguageProvider outside,
// StringsProvider inside it.
export * from "./languages";
export { applyDocumentLanguage } from "./documentLanguage";
export {
  bootLanguageCode,
  coreLanguageChoice,
  memoryLanguageChoice,
  type LanguageChoiceChange,
  type LanguageChoiceStore,
} from "./languageChoice";
export { LanguageProvider, useLanguage, type LanguageContextValue } from "./LanguageContext";
export { StringsProvider, useStrings, type StringsContextValue } from "./StringsContext";
export {
  preloadStringTables,
  stringTables,
  PLURAL_KEYS,
  type LanguageTables,
  type PluralCategory,
  type PluralForms,
  type StringTable,
} from "./stringTables";
export { fillPlaceholders, translate, translatePlural, pluralCategory, type TranslateParams } from "./translate";
export {
  localizedText,
  requireLocalizedValue,
  MissingLocalizedValueError,
  type LocalizedText,
  type LocalizedValue,
} from "./localizedText";
export { LanguagePicker, CompactLanguagePicker, type LanguagePickerProps } from "./LanguagePicker";
