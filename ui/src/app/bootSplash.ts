// The start document's splash stays until the first screen has rendered.
export function hideBootSplash(doc: Document = document) {
  const splash = doc.getElementById("boot-splash");
  if (!splash || splash.classList.contains("boot-splash-done")) return;
  splash.classList.add("boot-splash-done");
  performance.mark?.("lomaru-first-screen"); // read by the start-up trace
  setTimeout(() => splash.remove(), 200);
}
