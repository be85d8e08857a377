// The theme service: accent colour, light/dark/system mode and the Thai
// typeface, kept in the local settings and applied to the document.
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import type { ThemeMode } from "@/app/boot";
import { localSettings, type LocalSettings } from "@/app/settings/localSettings";
import { SettingsKeys } from "@/app/settings/keys";
import { DEFAULT_THEME_COLOR, SURFACES, themeColorById, type ThemeColor } from "./themeColors";

export type { ThemeMode };

export interface ThemeContextValue {
  currentTheme: ThemeColor;
  /** An id not in the table is ignored. */
  setTheme(id: string): void;
  isModernThai: boolean;
  toggleModernThai(): void;
  setModernThai(modern: boolean): void;
  themeMode: ThemeMode;
  setThemeMode(mode: ThemeMode): void;
  /** True for "dark", or "system" while the system prefers dark. */
  resolvedDarkMode: boolean;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);

const DARK_QUERY = "(prefers-color-scheme: dark)";

export function readThemeMode(value: string | null): ThemeMode {
  return value === "dark" || value === "light" || value === "system" ? value : "dark";
}

export function readThemeColor(value: string | null): ThemeColor {
  return themeColorById(value) ?? DEFAULT_THEME_COLOR;
}

export function resolveDarkMode(mode: ThemeMode, systemPrefersDark: boolean): boolean {
  return mode === "dark" || (mode === "system" && systemPrefersDark);
}

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY).matches : true;
}

function themeColorMeta(doc: Document): HTMLMetaElement {
  let meta = doc.querySelector<HTMLMetaElement>('meta[name="theme-color"]');
  if (!meta) {
    meta = doc.createElement("meta");
    meta.name = "theme-color";
    doc.head.appendChild(meta);
  }
  return meta;
}

/** Applies the resolved darkness to the document: surface colours, colour scheme and the caption colour. */
export function applyDarkness(dark: boolean, doc: Document = document): void {
  const surface = dark ? SURFACES.dark : SURFACES.light;
  const root = doc.documentElement;
  root.style.setProperty("--color-charcoal-ink", surface.background);
  root.style.setProperty("--color-warm-white", surface.text);
  root.style.colorScheme = dark ? "dark" : "light";
  root.dataset.theme = dark ? "dark" : "light";
  const meta = themeColorMeta(doc);
  // The desktop shell turns this attribute into the window caption colour.
  if (meta.content !== surface.backgroundRgb) meta.content = surface.backgroundRgb;
}

export function ThemeProvider({ children, settings = localSettings }: { children: ReactNode; settings?: LocalSettings }) {
  const [currentTheme, setCurrentTheme] = useState(() => readThemeColor(settings.readText(SettingsKeys.theme)));
  const [isModernThai, setIsModernThai] = useState(() => settings.readText(SettingsKeys.modernFont) === "true");
  const [themeMode, setThemeModeState] = useState(() => readThemeMode(settings.readText(SettingsKeys.themeMode)));
  const [systemDark, setSystemDark] = useState(systemPrefersDark);

  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(DARK_QUERY);
    const follow = () => setSystemDark(query.matches);
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, []);

  // Another page or the core changed a theme setting: follow it.
  useEffect(
    () =>
      settings.subscribe(() => {
        setCurrentTheme((current) => {
          const next = readThemeColor(settings.readText(SettingsKeys.theme));
          return next.id === current.id ? current : next;
        });
        setIsModernThai(settings.readText(SettingsKeys.modernFont) === "true");
        setThemeModeState(readThemeMode(settings.readText(SettingsKeys.themeMode)));
      }),
    [settings],
  );

  const resolvedDarkMode = resolveDarkMode(themeMode, systemDark);

  useLayoutEffect(() => {
    const root = document.documentElement;
    root.style.setProperty("--theme-primary", currentTheme.value);
    root.style.setProperty("--theme-on-primary", currentTheme.onValue);
    root.dataset.accent = currentTheme.id;
  }, [currentTheme]);

  useLayoutEffect(() => {
    document.documentElement.classList.toggle("thai-looped", !isModernThai);
  }, [isModernThai]);

  useLayoutEffect(() => applyDarkness(resolvedDarkMode), [resolvedDarkMode]);

  const setTheme = useCallback(
    (id: string) => {
      const color = themeColorById(id);
      if (!color) return;
      setCurrentTheme(color);
      if (settings.readText(SettingsKeys.theme) !== color.id) void settings.writeText(SettingsKeys.theme, color.id);
    },
    [settings],
  );

  const setModernThai = useCallback(
    (modern: boolean) => {
      setIsModernThai(modern);
      void settings.writeText(SettingsKeys.modernFont, modern ? "true" : "false");
    },
    [settings],
  );

  const setThemeMode = useCallback(
    (mode: ThemeMode) => {
      if (mode !== "dark" && mode !== "light" && mode !== "system") return;
      setThemeModeState(mode);
      void settings.writeText(SettingsKeys.themeMode, mode);
    },
    [settings],
  );

  const value = useMemo<ThemeContextValue>(
    () => ({
      currentTheme,
      setTheme,
      isModernThai,
      toggleModernThai: () => setModernThai(!isModernThai),
      setModernThai,
      themeMode,
      setThemeMode,
      resolvedDarkMode,
    }),
    [currentTheme, setTheme, isModernThai, setModernThai, themeMode, setThemeMode, resolvedDarkMode],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error("useTheme must be used inside ThemeProvider");
  return value;
}
