// The start document's splash stays until the first screen has rendered.
export function hideBootSplash(doc: Document = document) {
  const splash = doc.getElementById("boot-splash");
  if (!splash || splash.classList.contains("boot-splash-done")) return;
  splash.classList.add("boot-splash-done");
  setTimeout(() => splash.remove(), 200);
}
