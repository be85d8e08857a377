// What the start document received before first paint (window.__LOMARU_BOOT__,
// written by the host from the local settings). Nothing private is in it.
export type ThemeMode = "dark" | "light" | "system";

export interface BootData {
  themeMode: ThemeMode;
  theme: string;
  modernFont: boolean;
  authHint: boolean;
  hasOpenedApp: boolean;
  languageCode: string;
}

declare global {
  interface Window {
    __LOMARU_BOOT__?: Partial<BootData>;
  }
}

const THEME_MODES: readonly ThemeMode[] = ["dark", "light", "system"];

export function bootData(source: Partial<BootData> | undefined = globalThis.window?.__LOMARU_BOOT__): BootData {
  const boot = source ?? {};
  return {
    themeMode: THEME_MODES.includes(boot.themeMode as ThemeMode) ? (boot.themeMode as ThemeMode) : "dark",
    theme: typeof boot.theme === "string" ? boot.theme : "orange",
    modernFont: boot.modernFont === true,
    authHint: boot.authHint === true,
    hasOpenedApp: boot.hasOpenedApp === true,
    languageCode: typeof boot.languageCode === "string" ? boot.languageCode : "en",
  };
}
