import { describe, expect, it } from "vitest";
import { loadScreen } from "./screenModules";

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
