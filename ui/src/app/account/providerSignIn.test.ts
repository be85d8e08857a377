import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SIGN_IN_CANCELLED_CODE, type DesktopSignInEnvironment } from "@/app/desktopSignIn";
import { PROVIDER_NOT_CONFIGURED_CODE, signInWithProvider, type ProviderSignInEnvironment } from "./providerSignIn";

const PAGE = "https://sign-in.example/desktop-sign-in.html";
const STATE = "9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d";

// The window and the core, faked: the test plays the browser's callback.
function fakeEnvironment(page: string | null = PAGE) {
  const eventHandlers = new Set<(payload: unknown) => void>();
  const focusHandlers = new Set<() => void>();
  const opened: string[] = [];
  const completed: Array<[string, string, string | null]> = [];
  const desktop = (signInPage: string): DesktopSignInEnvironment => ({
    signInPage,
    startListener: async () => 49152,
    openInBrowser: async (url) => {
      opened.push(url);
    },
    onSignInEvent: (handler) => {
      eventHandlers.add(handler);
      return () => eventHandlers.delete(handler);
    },
    onWindowFocus: (handler) => {
      focusHandlers.add(handler);
      return () => focusHandlers.delete(handler);
    },
    randomUUID: () => STATE,
    language: () => "ja-JP",
  });
  const env: ProviderSignInEnvironment = {
    signInPage: async () => page,
    desktop,
    completeSignIn: async (provider, idToken, nonce) => {
      completed.push([provider, idToken, nonce]);
      return { uid: "u1" };
    },
  };
  return {
    env,
    opened,
    completed,
    callback: (credential: object) =>
      [...eventHandlers].forEach((handler) =>
        handler(`/callback?${new URLSearchParams({ state: STATE, credential: JSON.stringify(credential) })}`),
      ),
    focus: () => [...focusHandlers].forEach((handler) => handler()),
  };
}

describe("signInWithProvider", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("opens the configured page and hands the credential's ID token and nonce to the core", async () => {
    const fake = fakeEnvironment();
    const attempt = signInWithProvider("apple", fake.env);
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.opened).toEqual([`${PAGE}?provider=apple&state=${STATE}&port=49152&lang=ja-JP`]);
    fake.callback({ providerId: "apple.com", idToken: "header.claims.signature", nonce: "raw-nonce" });
    await expect(attempt).resolves.toBeUndefined();
    expect(fake.completed).toEqual([["apple", "header.claims.signature", "raw-nonce"]]);
  });

  it.each([
    ["google", "Google sign-in did not return an id token."],
    ["apple", "Apple sign-in did not return an id token."],
  ] as const)("fails plainly when %s returns no ID token", async (provider, message) => {
    const fake = fakeEnvironment();
    const attempt = signInWithProvider(provider, fake.env);
    await vi.advanceTimersByTimeAsync(0);
    fake.callback({ providerId: `${provider}.com`, accessToken: "only-access" });
    await expect(attempt).rejects.toThrow(message);
    expect(fake.completed).toEqual([]);
  });

  it("rejects with the cancelled code when the learner comes back without signing in", async () => {
    const fake = fakeEnvironment();
    const outcome = signInWithProvider("google", fake.env).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(0);
    fake.focus();
    await vi.advanceTimersByTimeAsync(2000);
    expect(((await outcome) as { code: string }).code).toBe(SIGN_IN_CANCELLED_CODE);
    expect(fake.completed).toEqual([]);
  });

  it("refuses a provider this machine has not configured, before opening anything", async () => {
    const fake = fakeEnvironment(null);
    await expect(signInWithProvider("google", fake.env)).rejects.toMatchObject({ code: PROVIDER_NOT_CONFIGURED_CODE });
    expect(fake.opened).toEqual([]);
  });
});
