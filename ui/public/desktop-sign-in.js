// The hosted sign-in page that the desktop program opens in the learner's own
// browser. The learner signs in with Google or Apple here; the credential is
// then sent to the program's one-shot listener on 127.0.0.1, which answers with
// a redirect back to this page ("done=1").
//
// The provider pop-up itself is supplied by the web host that publishes this
// page: it defines `window.lomaruProviderSignIn(provider)` before this script
// runs, resolving with the provider credential (an object or its JSON text).
// The program signs in with the credential's `idToken`, the provider's OpenID
// Connect ID token issued to the OAuth client the program is configured with;
// when the token carries a nonce, the credential's `nonce` is its raw value.

export const LANGUAGE_CODES = [
  "en", "fr", "pt-BR", "de-DE", "id-ID", "es-419", "it-IT", "ja-JP", "ko-KR", "zh-CN", "ru-RU", "vi-VN", "zh-TW",
];

// English texts of the string table, shown until (or unless) the page's
// language table arrives.
export const ENGLISH_TEXTS = {
  authDesktopReturnToApp: "You're signed in. Return to Lomaru to continue.",
  authSignInWithGoogle: "Sign In with Google",
  authSignInWithApple: "Sign In with Apple",
  authSigningIn: "Signing in...",
  authErrorFailed: "Sign-in failed. Please try again.",
  authErrorCancelled: "Sign-in was cancelled.",
  authAnAccountAlreadyExistsWithADifferent: "An account already exists with a different sign-in method.",
};

const STATE_PATTERN = /^[\w-]{16,64}$/;

/**
 * Reads the page's query.
 * @param {string} search the address's query, with or without "?"
 */
export function readSignInQuery(search) {
  const query = new URLSearchParams(search);
  const portText = query.get("port");
  return {
    provider: query.get("provider") ?? "",
    state: query.get("state") ?? "",
    port: portText === null || portText.trim() === "" ? Number.NaN : Number(portText),
    lang: query.get("lang") ?? "",
    done: query.get("done") ?? "",
  };
}

/** The page language: a known interface language code, else English. */
export function pageLanguage(lang) {
  return LANGUAGE_CODES.includes(lang) ? lang : "en";
}

/** A request the page can act on: a known provider, a state token and a user port. */
export function isValidSignInRequest(query) {
  return (
    (query.provider === "google" || query.provider === "apple") &&
    STATE_PATTERN.test(query.state) &&
    Number.isInteger(query.port) &&
    query.port >= 1024 &&
    query.port <= 65535
  );
}

/**
 * What the page shows for its query: the return note, one sign-in button, or the failure text.
 * @returns {{kind: "done", textKey: string} | {kind: "button", textKey: string} | {kind: "error", textKey: string}}
 */
export function pageView(query) {
  if (query.done === "1") return { kind: "done", textKey: "authDesktopReturnToApp" };
  if (isValidSignInRequest(query)) {
    return { kind: "button", textKey: query.provider === "apple" ? "authSignInWithApple" : "authSignInWithGoogle" };
  }
  return { kind: "error", textKey: "authErrorFailed" };
}

/** The text key shown for a failed provider sign-in. */
export function errorTextKey(error) {
  const code = error && typeof error === "object" && "code" in error ? String(error.code) : "";
  if (code === "auth/popup-closed-by-user" || code === "auth/cancelled-popup-request") return "authErrorCancelled";
  if (code === "auth/account-exists-with-different-credential") return "authAnAccountAlreadyExistsWithADifferent";
  return "authErrorFailed";
}

/** The address of the program's listener, carrying the state and the credential JSON. */
export function callbackUrl(port, state, credentialJson) {
  return `http://127.0.0.1:${port}/callback?${new URLSearchParams({ state, credential: credentialJson })}`;
}

function signInFailure(code, message) {
  const error = new Error(message);
  error.code = code;
  return error;
}

/** The web host's provider sign-in, when it has supplied one. */
async function hostedProviderSignIn(provider) {
  const signIn = globalThis.lomaruProviderSignIn;
  if (typeof signIn !== "function") {
    throw signInFailure("auth/operation-not-allowed", "Provider sign-in is not configured on this site.");
  }
  return signIn(provider);
}

/** The provider's answer as credential JSON text, or nothing. */
function credentialJsonOf(credential) {
  if (credential === null || credential === undefined) return null;
  if (typeof credential === "string") return credential.trim() === "" ? null : credential;
  if (typeof credential.toJSON === "function") return JSON.stringify(credential.toJSON());
  return JSON.stringify(credential);
}

async function loadLanguageTexts(lang, fetchImpl) {
  if (lang === "en" || typeof fetchImpl !== "function") return null;
  try {
    const response = await fetchImpl(`strings/${lang}.json`);
    if (!response.ok) return null;
    const table = await response.json();
    return { ...(table?.core ?? {}), ...(table?.onboarding ?? {}) };
  } catch {
    return null;
  }
}

/**
 * Draws the page into `root` and wires the button.
 * @param {{root: HTMLElement, location: {search: string, replace(url: string): void},
 *          signInWithProvider?: (provider: string) => Promise<unknown>,
 *          fetch?: typeof fetch}} options
 */
export function startDesktopSignInPage({ root, location, signInWithProvider = hostedProviderSignIn, fetch: fetchImpl }) {
  const doc = root.ownerDocument;
  const query = readSignInQuery(location.search);
  const lang = pageLanguage(query.lang);
  doc.documentElement.lang = lang;
  const texts = { ...ENGLISH_TEXTS };
  const view = pageView(query);

  root.replaceChildren();
  const heading = doc.createElement("h1");
  heading.textContent = "Lomaru";
  root.append(heading);

  const message = doc.createElement("p");
  let messageKey = view.kind === "button" ? null : view.textKey;

  const button = view.kind === "button" ? doc.createElement("button") : null;
  let busy = false;

  const draw = () => {
    const failed = messageKey !== null && messageKey !== "authDesktopReturnToApp";
    message.className = failed ? "message error" : "message";
    message.setAttribute("role", failed ? "alert" : "status");
    message.textContent = messageKey ? texts[messageKey] : "";
    message.hidden = !messageKey;
    if (button) {
      button.textContent = texts[busy ? "authSigningIn" : view.textKey];
      button.disabled = busy;
    }
  };

  if (button) {
    button.type = "button";
    button.addEventListener("click", async () => {
      if (busy) return;
      messageKey = null;
      busy = true;
      draw();
      try {
        const credentialJson = credentialJsonOf(await signInWithProvider(query.provider));
        if (!credentialJson) throw signInFailure("auth/no-credential", "No credential returned.");
        location.replace(callbackUrl(query.port, query.state, credentialJson));
      } catch (error) {
        messageKey = errorTextKey(error);
        busy = false;
        draw();
      }
    });
    root.append(button);
  }
  root.append(message);
  draw();

  const loaded = loadLanguageTexts(lang, fetchImpl).then((table) => {
    if (!table) return;
    for (const key of Object.keys(ENGLISH_TEXTS)) if (typeof table[key] === "string" && table[key]) texts[key] = table[key];
    draw();
  });
  return { view, loaded };
}

const pageRoot = typeof document !== "undefined" ? document.querySelector("[data-desktop-sign-in]") : null;
if (pageRoot) {
  startDesktopSignInPage({
    root: pageRoot,
    location: window.location,
    fetch: window.fetch.bind(window),
  });
}
