// React access to the settings mirror: components redraw when a key changes.
import { useSyncExternalStore } from "react";
import { localSettings, type LocalSettings } from "./localSettings";

export function useSettingText(key: string, store: LocalSettings = localSettings): string | null {
  return useSyncExternalStore(
    (listener) => store.subscribe(listener),
    () => store.readText(key),
  );
}

export function useSettingFlag(key: string, store: LocalSettings = localSettings): boolean {
  return useSettingText(key, store) === "true";
}
