// Links that leave the program open in the system's default handler: a
// primary click (no Alt or Meta) on a link with target "_blank", or any link
// clicked with Ctrl or Shift, whose scheme is http, https, mailto or tel.
const EXTERNAL_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

export function externalTarget(event: MouseEvent): string | null {
  if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return null;
  const start = event.target instanceof Element ? event.target : null;
  const link = start?.closest("a[href]") as HTMLAnchorElement | null;
  if (!link) return null;
  const blank = link.target === "_blank";
  if (!blank && !event.ctrlKey && !event.shiftKey) return null;
  let url: URL;
  try {
    url = new URL(link.href, document.baseURI);
  } catch {
    return null;
  }
  return EXTERNAL_SCHEMES.has(url.protocol) ? url.href : null;
}

export function installLinkInterception(open: (url: string) => Promise<unknown>, doc: Document = document) {
  doc.addEventListener("click", (event) => {
    const url = externalTarget(event);
    if (!url) return;
    event.preventDefault();
    open(url).catch((error) => console.warn("Could not open the address:", error));
  });
}
