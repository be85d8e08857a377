// Puts a language on the document: language attribute, data-app-language,
// the script's body class and (once) the script's font style sheet.
import { getLanguageRecord, LANGUAGE_RECORDS, type LanguageCode } from "./languages";
import "./languageFonts.css";

const bodyClassNames = LANGUAGE_RECORDS.flatMap((record) => (record.bodyClassName ? [record.bodyClassName] : []));

export function applyDocumentLanguage(code: LanguageCode, doc: Document = document): void {
  const record = getLanguageRecord(code);
  const root = doc.documentElement;
  root.setAttribute("lang", record.documentLanguage);
  root.setAttribute("data-app-language", record.code);

  if (doc.body) {
    doc.body.classList.remove(...bodyClassNames);
    if (record.bodyClassName) doc.body.classList.add(record.bodyClassName);
  }

  // Style sheets stay once added: switching back and forth loads each at most once.
  const sheet = record.fontStylesheet;
  if (sheet && !doc.getElementById(sheet.id)) {
    const link = doc.createElement("link");
    link.id = sheet.id;
    link.rel = "stylesheet";
    link.href = sheet.href;
    doc.head.appendChild(link);
  }
}
