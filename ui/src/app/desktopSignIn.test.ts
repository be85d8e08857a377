import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  NO_CREDENTIAL_MESSAGE,
  SIGN_IN_CANCELLED_CODE,
  SIGN_IN_CANCELLED_MESSAGE,
  signInWithDesktopBrowser,
  type DesktopSignInEnvironment,
} from "./desktopSignIn";

const DESKTOP_SIGN_IN_PAGE = "https://sign-in.example/desktop-sign-in.html";
const STATE = "9b1deb4d-3b7d-4bad-9bdd-2b0d7b3dcb6d";

// A handshake's surroundings, recording what the attempt did.
function fakeEnvironment(overrides: Partial<DesktopSignInEnvironment> = {}) {
  const eventHandlers = new Set<(payload: unknown) => void>();
  const focusHandlers = new Set<() => void>();
  const opened: string[] = [];
  const doneUrls: string[] = [];
  const env: DesktopSignInEnvironment = {
    startListener: async (doneUrl) => {
      doneUrls.push(doneUrl);
      return 53187;
    },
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
    language: () => "pt-BR",
    signInPage: DESKTOP_SIGN_IN_PAGE,
    ...overrides,
  };
  return {
    env,
    opened,
    doneUrls,
    emit: (payload: unknown) => [...eventHandlers].forEach((handler) => handler(payload)),
    focus: () => [...focusHandlers].forEach((handler) => handler()),
    listening: () => eventHandlers.size + focusHandlers.size,
  };
}

const callback = (state: string, credential?: string) =>
  `/callback?${new URLSearchParams(credential === undefined ? { state } : { state, credential })}`;

// Lets the attempt reach the point where it waits for the browser.
const settle = () => vi.advanceTimersByTimeAsync(0);

describe("signInWithDesktopBrowser", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("opens the hosted page and completes with the credential of its own state", async () => {
    const fake = fakeEnvironment();
    const complete = vi.fn(async (json: string) => ({ uid: "u1", json }));
    const attempt = signInWithDesktopBrowser("apple", complete, fake.env);
    await settle();

    expect(fake.doneUrls).toEqual([`${DESKTOP_SIGN_IN_PAGE}?done=1&lang=pt-BR`]);
    expect(fake.opened).toEqual([`${DESKTOP_SIGN_IN_PAGE}?provider=apple&state=${STATE}&port=53187&lang=pt-BR`]);

    fake.emit(callback("someone-elses-state-0000000000000", '{"providerId":"x"}'));
    fake.emit(42);
    fake.emit(callback(STATE, '{"providerId":"apple.com","idToken":"a+b&c"}'));
    await expect(attempt).resolves.toEqual({ uid: "u1", json: '{"providerId":"apple.com","idToken":"a+b&c"}' });
    expect(complete).toHaveBeenCalledTimes(1);
    expect(fake.listening()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("is cancelled two seconds after the window regains focus, each focus restarting the wait", async () => {
    const fake = fakeEnvironment();
    const complete = vi.fn();
    const attempt = signInWithDesktopBrowser("google", complete, fake.env);
    const outcome = attempt.catch((error: unknown) => error);
    await settle();
    fake.focus();
    await vi.advanceTimersByTimeAsync(1500);
    fake.focus();
    await vi.advanceTimersByTimeAsync(1999);
    expect(fake.listening()).toBe(2); // still waiting
    await vi.advanceTimersByTimeAsync(1);
    const error = (await outcome) as { code: string; message: string };
    expect(error.code).toBe(SIGN_IN_CANCELLED_CODE);
    expect(error.message).toBe(SIGN_IN_CANCELLED_MESSAGE);
    expect(complete).not.toHaveBeenCalled();
    expect(fake.listening()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("gives up after ten minutes without a callback", async () => {
    const fake = fakeEnvironment();
    const outcome = signInWithDesktopBrowser("google", vi.fn(), fake.env).catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(599_999);
    expect(fake.listening()).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(((await outcome) as { code: string }).code).toBe(SIGN_IN_CANCELLED_CODE);
  });

  it("passes a refused listener through unchanged and never opens the browser", async () => {
    const refusal = Object.assign(new Error("Invalid sign-in return page."), { code: "invalid-argument" });
    const fake = fakeEnvironment({ startListener: () => Promise.reject(refusal) });
    await expect(signInWithDesktopBrowser("google", vi.fn(), fake.env)).rejects.toBe(refusal);
    expect(fake.opened).toEqual([]);
    expect(fake.listening()).toBe(0);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("passes a browser that cannot be opened through unchanged", async () => {
    const failure = new Error("No program opens web addresses on this system.");
    const fake = fakeEnvironment({ openInBrowser: () => Promise.reject(failure) });
    await expect(signInWithDesktopBrowser("google", vi.fn(), fake.env)).rejects.toBe(failure);
    expect(fake.listening()).toBe(0);
  });

  it.each([[undefined], [""], ["not json"], ["null"], ['"text"'], ["[1]"]])(
    "fails plainly when the callback carries no credential (%s)",
    async (credential) => {
      const fake = fakeEnvironment();
      const complete = vi.fn();
      const attempt = signInWithDesktopBrowser("google", complete, fake.env);
      await settle();
      fake.emit(callback(STATE, credential));
      await expect(attempt).rejects.toThrow(NO_CREDENTIAL_MESSAGE);
      expect(complete).not.toHaveBeenCalled();
    },
  );

  it("passes a failure of the final sign-in through unchanged", async () => {
    const fake = fakeEnvironment();
    const failure = Object.assign(new Error("This account has been disabled."), { code: "auth/user-disabled" });
    const attempt = signInWithDesktopBrowser("google", () => Promise.reject(failure), fake.env);
    await settle();
    fake.emit(callback(STATE, "{}"));
    await expect(attempt).rejects.toBe(failure);
  });

  it("uses English when the window has no language", async () => {
    const fake = fakeEnvironment({ language: () => "" });
    void signInWithDesktopBrowser("google", vi.fn(), fake.env).catch(() => {});
    await settle();
    expect(fake.doneUrls).toEqual([`${DESKTOP_SIGN_IN_PAGE}?done=1&lang=en`]);
    await vi.advanceTimersByTimeAsync(600_000);
  });
});
