import { describe, expect, it } from "vitest";
import { loadScreen, screenModulePaths } from "./screenModules";
import { SCREEN_TABLE } from "./screenTable";

describe("route loading", () => {
  it("names the screen when its module cannot be loaded", async () => {
    const failing = () => Promise.reject(new TypeError("Failed to fetch dynamically imported module: /assets/Home.js"));
    await expect(loadScreen("HomeScreen", failing)).rejects.toThrow(
      "Failed to load route module (HomeScreen). Reload the page to try again.",
    );
  });

  it("names the missing export", async () => {
    await expect(loadScreen("HomeScreen", async () => ({ Other: () => null }))).rejects.toThrow(
      "Route module is missing the HomeScreen export.",
    );
  });

  it("takes the named export, and a screen without a module shows the coming-soon page", async () => {
    const HomeScreen = () => null;
    expect((await loadScreen("HomeScreen", async () => ({ HomeScreen }))).default).toBe(HomeScreen);
    expect(typeof (await loadScreen("NoSuchScreen", null)).default).toBe("function");
  });
});

describe("screen modules", () => {
  it("finds each screen of the table in one module at most, in a feature's screens folder", () => {
    const paths = screenModulePaths();
    expect(paths).toContain("/src/accounts/onboarding/screens/OnboardingScreen.tsx");
    expect(paths).toContain("/src/accounts/auth/screens/AuthScreen.tsx");
    for (const { screen } of SCREEN_TABLE) {
      expect(paths.filter((path) => path.endsWith(`/screens/${screen}.tsx`)).length, screen).toBeLessThanOrEqual(1);
    }
    expect(paths.filter((path) => path.startsWith("/src/app/"))).toEqual([]);
  });
});
