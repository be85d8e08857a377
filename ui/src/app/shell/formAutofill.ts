// Keeps the engine's and password managers' autofill out of every form: the
// learner types Thai answers, not addresses. Fields marked
// data-allow-autofill="true" are left alone.
const SKIPPED_TYPES = new Set(["button", "submit", "reset", "checkbox", "radio", "file", "image", "range", "color", "hidden"]);
const AUTOFILL_NAME = /password|card|address|email|user|login/i;

function randomId(): string {
  return typeof crypto !== "undefined" && "randomUUID" in crypto
    ? crypto.randomUUID()
    : `${Math.random().toString(16).slice(2)}${Math.random().toString(16).slice(2)}`;
}

function neutralName(): string {
  return `_naf_${randomId()}_${Date.now()}`;
}

function isField(element: Element): element is HTMLInputElement | HTMLTextAreaElement {
  if (element instanceof HTMLTextAreaElement) return true;
  return element instanceof HTMLInputElement && !SKIPPED_TYPES.has(element.type.toLowerCase());
}

const renamed = new WeakSet<Element>();

export function suppressAutofill(element: Element): void {
  if (element.getAttribute("data-allow-autofill") === "true") return;
  if (element instanceof HTMLFormElement) {
    element.setAttribute("autocomplete", "off");
    return;
  }
  if (!isField(element)) return;
  element.setAttribute("autocomplete", "off");
  element.setAttribute("autocorrect", "off");
  element.setAttribute("autocapitalize", "off");
  element.setAttribute("spellcheck", "false");
  if (!element.hasAttribute("inputmode")) element.setAttribute("inputmode", "text");
  element.setAttribute("data-lpignore", "true");
  element.setAttribute("data-1p-ignore", "true");
  element.setAttribute("data-bwignore", "true");
  element.setAttribute("data-form-type", "other");
  element.removeAttribute("aria-autocomplete");
  const name = element.getAttribute("name") ?? "";
  if (name === "" || AUTOFILL_NAME.test(name)) {
    element.setAttribute("name", neutralName());
    if (!renamed.has(element)) {
      renamed.add(element);
      element.addEventListener("focus", () => element.setAttribute("name", neutralName()));
    }
  }
}

function visit(root: ParentNode): void {
  if (root instanceof Element) suppressAutofill(root);
  root.querySelectorAll("form, input, textarea").forEach(suppressAutofill);
}

/** Applies to every form and field now and whenever one is added; returns the uninstall. */
export function installAutofillSuppression(doc: Document = document): () => void {
  visit(doc);
  const observer = new MutationObserver((records) => {
    for (const record of records) for (const node of record.addedNodes) if (node instanceof Element) visit(node);
  });
  observer.observe(doc.documentElement, { childList: true, subtree: true });
  return () => observer.disconnect();
}
