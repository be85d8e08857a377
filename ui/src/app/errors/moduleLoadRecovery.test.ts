import { describe, expect, it, vi } from "vitest";
import { isModuleLoadFailure, recoverFromModuleLoadFailure, type RecoveryDeps } from "./moduleLoadRecovery";
import { isSuppressedRejection } from "./globalErrorHandlers";

function deps(last: string | null, windowStoreWorks = true, now = 100000) {
  const written: string[] = [];
  const d: RecoveryDeps & { written: string[]; reload: ReturnType<typeof vi.fn<() => void>> } = {
    written,
    now: () => now,
    readWindow: () => last,
    writeWindow: async (_key, value) => {
      if (windowStoreWorks) written.push(value);
      return windowStoreWorks;
    },
    reload: vi.fn<() => void>(),
  };
  return d;
}

describe("module-load recovery", () => {
  it.each([
    [new TypeError("Failed to fetch dynamically imported module: http://127.0.0.1/assets/x.js"), true],
    [new Error("Importing a module script failed."), true],
    [new Error("error loading dynamically imported module"), true],
    [Object.assign(new Error("Loading chunk 4 failed"), { name: "ChunkLoadError" }), true],
    [new Error("Unable to preload CSS for /assets/a.css"), true],
    [new Error("Failed to load route module (HomeScreen). Reload the page to try again."), true],
    [new Error("Route module is missing the HomeScreen export."), false],
    [new Error("Cannot read properties of undefined"), false],
    ["failed to fetch dynamically imported module", true],
    [null, false],
  ])("%s counts as a failed module load: %s", (error, expected) => {
    expect(isModuleLoadFailure(error)).toBe(expected);
  });

  it.each([
    ["no earlier reload", null, true],
    ["a reload 9.9 s ago", String(100000 - 9900), false],
    ["a reload 10 s ago", String(100000 - 10000), true],
    ["an unreadable time", "soon", true],
  ])("reloads after %s: %s", async (_label, last, reloads) => {
    const d = deps(last);
    expect(await recoverFromModuleLoadFailure(d)).toBe(reloads);
    expect(d.reload).toHaveBeenCalledTimes(reloads ? 1 : 0);
    expect(d.written).toEqual(reloads ? ["100000"] : []);
  });

  it("does nothing when the window store is unusable", async () => {
    const d = deps(null, false);
    expect(await recoverFromModuleLoadFailure(d)).toBe(false);
    expect(d.reload).not.toHaveBeenCalled();
  });

  it.each([
    [new Error("Timeout (u)"), true],
    ["reCAPTCHA Timeout while verifying", true],
    [new Error("Timeout (u) later"), false],
    [new Error("other"), false],
  ])("suppresses %s: %s", (reason, expected) => expect(isSuppressedRejection(reason)).toBe(expected));
});
