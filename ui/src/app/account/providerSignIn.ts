// Google and Apple sign-in: the browser handshake brings the provider's
// credential back to the window, and the core verifies its ID token before it
// signs anyone in. The sign-in screen and onboarding both start it here.
import { invoke } from "@/bridge/invoke";
import {
  DesktopSignInError,
  desktopSignInEnvironment,
  signInWithDesktopBrowser,
  type DesktopSignInEnvironment,
} from "@/app/desktopSignIn";
import { accountSnapshot, refreshAccount, runAccountOperation } from "./accountCore";

export type SignInProvider = "google" | "apple";

/** The code of a provider that this machine has no sign-in configuration for. */
export const PROVIDER_NOT_CONFIGURED_CODE = "auth/operation-not-allowed";

const PROVIDER_NAMES: Record<SignInProvider, string> = { google: "Google", apple: "Apple" };

/** What the operation needs from its surroundings; tests replace them. */
export interface ProviderSignInEnvironment {
  /** The hosted sign-in page when the provider is configured on this machine, else null. */
  signInPage(provider: SignInProvider): Promise<string | null>;
  /** The handshake's surroundings for that page. */
  desktop(signInPage: string): DesktopSignInEnvironment;
  /** Verifies the provider's ID token in the core and signs in. */
  completeSignIn(provider: SignInProvider, idToken: string, nonce: string | null): Promise<unknown>;
}

export const providerSignInEnvironment: ProviderSignInEnvironment = {
  signInPage: async (provider) => {
    const snapshot = accountSnapshot() ?? (await refreshAccount());
    if (!snapshot || !snapshot.providers[provider]) return null;
    return snapshot.signInPage;
  },
  desktop: desktopSignInEnvironment,
  completeSignIn: (provider, idToken, nonce) =>
    runAccountOperation(() =>
      invoke("auth.signInWithProvider", nonce === null ? { provider, idToken } : { provider, idToken, nonce }),
    ),
};

/** The ID token (and the raw nonce, when the hosted page used one) of a credential's JSON text. */
export function idTokenOf(credentialJson: string): { idToken: string; nonce: string | null } | null {
  let credential: unknown;
  try {
    credential = JSON.parse(credentialJson);
  } catch {
    return null;
  }
  if (credential === null || typeof credential !== "object") return null;
  const { idToken, nonce } = credential as { idToken?: unknown; nonce?: unknown };
  if (typeof idToken !== "string" || idToken === "") return null;
  return { idToken, nonce: typeof nonce === "string" && nonce !== "" ? nonce : null };
}

/**
 * Signs in with Google or Apple through the learner's browser. Resolves once
 * the core has signed the account in (the account state follows); rejects
 * with the handshake's errors, the cancelled code "auth/popup-closed-by-user"
 * included, or the core's.
 */
export async function signInWithProvider(
  provider: SignInProvider,
  env: ProviderSignInEnvironment = providerSignInEnvironment,
): Promise<void> {
  const name = PROVIDER_NAMES[provider];
  const page = await env.signInPage(provider);
  if (!page) {
    throw new DesktopSignInError(PROVIDER_NOT_CONFIGURED_CODE, `Sign-in with ${name} is not set up on this machine.`);
  }
  await signInWithDesktopBrowser(
    provider,
    async (credentialJson) => {
      const token = idTokenOf(credentialJson);
      if (!token) throw new Error(`${name} sign-in did not return an id token.`);
      await env.completeSignIn(provider, token.idToken, token.nonce);
    },
    env.desktop(page),
  );
}
