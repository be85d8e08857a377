// Google and Apple sign-in on the desktop: the learner signs in in his own
// browser on the hosted sign-in page, which hands the credential to a one-shot
// listener of the program on 127.0.0.1; the listener passes it back here as the
// "desktop-sign-in" event and brings the window to the front.
import { invoke } from "@/bridge/invoke";
import { listen } from "@/bridge/events";

export type DesktopSignInProvider = "google" | "apple";

/** How long an attempt waits for the browser at most. */
export const DESKTOP_SIGN_IN_TIMEOUT_MS = 600_000;
/** After the window regains focus, how long the credential may still take. */
export const DESKTOP_SIGN_IN_FOCUS_GRACE_MS = 2_000;

export const SIGN_IN_CANCELLED_CODE = "auth/popup-closed-by-user";
export const SIGN_IN_CANCELLED_MESSAGE = "Sign-in was cancelled.";
export const NO_CREDENTIAL_MESSAGE = "Desktop sign-in did not return a credential.";

export class DesktopSignInError extends Error {
  readonly code: string;
  constructor(code: string, message: string) {
    super(message);
    this.name = "DesktopSignInError";
    this.code = code;
  }
}

/** What the handshake needs from its surroundings; tests replace them. */
export interface DesktopSignInEnvironment {
  startListener(doneUrl: string): Promise<number>;
  openInBrowser(url: string): Promise<void>;
  /** Subscribes to the listener's event; returns the operation that stops it. */
  onSignInEvent(handler: (payload: unknown) => void): () => void;
  /** Subscribes to the window gaining focus; returns the operation that stops it. */
  onWindowFocus(handler: () => void): () => void;
  randomUUID(): string;
  /** The interface language code of the window. */
  language(): string;
  /** The hosted sign-in page; its address comes from the machine's sign-in configuration. */
  signInPage: string;
}

const windowSurroundings: Omit<DesktopSignInEnvironment, "signInPage"> = {
  startListener: (doneUrl) => invoke("start_sign_in_listener", { doneUrl }),
  openInBrowser: async (url) => {
    await invoke("open_url", { url });
  },
  onSignInEvent: (handler) => listen("desktop-sign-in", handler),
  onWindowFocus: (handler) => {
    window.addEventListener("focus", handler);
    return () => window.removeEventListener("focus", handler);
  },
  randomUUID: () => crypto.randomUUID(),
  language: () => document.documentElement.getAttribute("data-app-language") || "en",
};

/** The window's surroundings for one attempt against the configured hosted page. */
export function desktopSignInEnvironment(signInPage: string): DesktopSignInEnvironment {
  return {
    signInPage,
    ...windowSurroundings,
  };
}

/** The sign-in request the browser opens: provider, state, port, lang, in that order. */
export function signInRequestUrl(page: string, provider: DesktopSignInProvider, state: string, port: number, lang: string) {
  return `${page}?${new URLSearchParams({ provider, state, port: String(port), lang })}`;
}

/** Where the browser goes once the credential has reached the program. */
export function signInDoneUrl(page: string, lang: string) {
  return `${page}?${new URLSearchParams({ done: "1", lang })}`;
}

/** The callback's query when the event belongs to this attempt's state. */
export function callbackQueryFor(payload: unknown, state: string): URLSearchParams | null {
  if (typeof payload !== "string") return null;
  let query: URLSearchParams;
  try {
    query = new URL(payload, "http://127.0.0.1").searchParams;
  } catch {
    return null;
  }
  return query.get("state") === state ? query : null;
}

/** The credential's JSON text when it reads as a credential record. */
function credentialJsonFrom(query: URLSearchParams): string | null {
  const text = query.get("credential") ?? "";
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value) ? text : null;
  } catch {
    return null;
  }
}

/**
 * Signs in through the learner's browser. `completeSignIn` turns the provider
 * credential (its JSON text) into the signed-in account; its failures, and
 * those of starting the listener or opening the browser, pass through as they are.
 */
export async function signInWithDesktopBrowser<Account>(
  provider: DesktopSignInProvider,
  completeSignIn: (credentialJson: string) => Promise<Account>,
  env: DesktopSignInEnvironment,
): Promise<Account> {
  const state = env.randomUUID();
  const lang = env.language() || "en";

  let settle!: { resolve: (query: URLSearchParams) => void; reject: (error: unknown) => void };
  const outcome = new Promise<URLSearchParams>((resolve, reject) => (settle = { resolve, reject }));
  const cancel = () => settle.reject(new DesktopSignInError(SIGN_IN_CANCELLED_CODE, SIGN_IN_CANCELLED_MESSAGE));

  let finished = false;
  let focusTimer: ReturnType<typeof setTimeout> | undefined;
  let stopFocus = () => {};
  const overallTimer = setTimeout(cancel, DESKTOP_SIGN_IN_TIMEOUT_MS);
  const stopEvent = env.onSignInEvent((payload) => {
    const query = callbackQueryFor(payload, state);
    if (query) settle.resolve(query);
  });

  let query: URLSearchParams;
  try {
    const waiting = (async () => {
      const port = await env.startListener(signInDoneUrl(env.signInPage, lang));
      if (finished) return;
      await env.openInBrowser(signInRequestUrl(env.signInPage, provider, state, port, lang));
      if (finished) return;
      // Coming back to the window without finishing in the browser ends the attempt.
      stopFocus = env.onWindowFocus(() => {
        clearTimeout(focusTimer);
        focusTimer = setTimeout(cancel, DESKTOP_SIGN_IN_FOCUS_GRACE_MS);
      });
    })();
    waiting.catch((error: unknown) => settle.reject(error));
    query = await outcome;
  } finally {
    finished = true;
    clearTimeout(overallTimer);
    clearTimeout(focusTimer);
    stopFocus();
    stopEvent();
  }

  const credentialJson = credentialJsonFrom(query);
  if (!credentialJson) throw new Error(NO_CREDENTIAL_MESSAGE);
  return completeSignIn(credentialJson);
}
