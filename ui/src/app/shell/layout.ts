// Large layout from 768 × 520 pixels up, narrow (phone) layout below; the
// developer setting can force the narrow layout at any size. The document
// carries the result as data-layout so style sheets can follow it.
import { useLayoutEffect, useSyncExternalStore } from "react";

export const LARGE_LAYOUT_QUERY = "(min-width: 768px) and (min-height: 520px)";
export type Layout = "large" | "narrow";

function subscribe(listener: () => void): () => void {
  if (typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(LARGE_LAYOUT_QUERY);
  query.addEventListener("change", listener);
  return () => query.removeEventListener("change", listener);
}

function largeWindow(): boolean {
  return typeof window.matchMedia === "function" ? window.matchMedia(LARGE_LAYOUT_QUERY).matches : true;
}

export function layoutFor(largeWindow: boolean, forceNarrow: boolean): Layout {
  return largeWindow && !forceNarrow ? "large" : "narrow";
}

/** The layout in force; call from the frame with the developer setting. */
export function useLayoutMark(forceNarrow: boolean): Layout {
  const large = useSyncExternalStore(subscribe, largeWindow);
  const layout = layoutFor(large, forceNarrow);
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.dataset.layout = layout;
    root.toggleAttribute("data-force-narrow", forceNarrow);
  }, [layout, forceNarrow]);
  return layout;
}

/** The layout in force, for screens. */
export function useLayout(): Layout {
  const large = useSyncExternalStore(subscribe, largeWindow);
  const forced = useSyncExternalStore(
    (listener) => {
      const observer = new MutationObserver(listener);
      observer.observe(document.documentElement, { attributes: true, attributeFilter: ["data-force-narrow"] });
      return () => observer.disconnect();
    },
    () => document.documentElement.hasAttribute("data-force-narrow"),
  );
  return layoutFor(large, forced);
}
