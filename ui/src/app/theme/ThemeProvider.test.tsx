import { describe, expect, it } from "vitest";
import { act, render } from "@testing-library/react";
import { LocalSettings, type SettingsTransport } from "@/app/settings/localSettings";
import { ThemeProvider, useTheme, type ThemeContextValue } from "./ThemeProvider";

const quietTransport: SettingsTransport = {
  snapshot: async () => ({ local: {}, window: {}, persistent: true }),
  write: async () => ({ persisted: true }),
  remove: async () => {},
  subscribe: () => () => {},
};

function renderTheme(values: Record<string, string>) {
  const settings = new LocalSettings(quietTransport);
  settings.seed(values);
  let theme!: ThemeContextValue;
  function Probe() {
    theme = useTheme();
    return null;
  }
  render(
    <ThemeProvider settings={settings}>
      <Probe />
    </ThemeProvider>,
  );
  return { settings, theme: () => theme };
}

const root = () => document.documentElement;
const meta = () => document.querySelector<HTMLMetaElement>('meta[name="theme-color"]')?.content;

describe("theme service", () => {
  it("treats invalid saved values as absent", () => {
    const { theme } = renderTheme({ "lomaru-theme-mode": "blue", "lomaru-theme": "pink" });
    expect(theme().themeMode).toBe("dark");
    expect(theme().currentTheme.id).toBe("orange");
    expect(theme().isModernThai).toBe(false);
    expect(root().style.getPropertyValue("--theme-primary")).toBe("oklch(0.70 0.2 45.1)");
    expect(root().classList.contains("thai-looped")).toBe(true);
    expect(meta()).toBe("#161616");
  });

  it("applies and stores every change, and ignores unknown accents", () => {
    const { theme, settings } = renderTheme({});
    act(() => theme().setThemeMode("light"));
    expect(settings.readText("lomaru-theme-mode")).toBe("light");
    expect(theme().resolvedDarkMode).toBe(false);
    expect(root().style.getPropertyValue("--color-charcoal-ink")).toBe("oklch(0.97 0.01 90)");
    expect(root().style.getPropertyValue("--color-warm-white")).toBe("oklch(0.2 0 0)");
    expect(root().style.colorScheme).toBe("light");
    expect(meta()).toBe("#f8f5ee");

    act(() => theme().setTheme("teal"));
    act(() => theme().setTheme("pink"));
    expect(theme().currentTheme.id).toBe("teal");
    expect(settings.readText("lomaru-theme")).toBe("teal");
    expect(root().style.getPropertyValue("--theme-primary")).toBe("oklch(0.709 0.116 195.8)");

    act(() => theme().toggleModernThai());
    expect(settings.readText("lomaru-modern-font")).toBe("true");
    expect(root().classList.contains("thai-looped")).toBe(false);
  });
});
