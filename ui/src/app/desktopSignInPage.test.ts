// The hosted sign-in page (ui/public/desktop-sign-in.js) ships as it stands,
// so it is plain JavaScript; these tests drive it in the test document.
import { beforeAll, describe, expect, it, vi } from "vitest";
import english from "../../../data/strings/en.json";

interface SignInQuery {
  provider: string;
  state: string;
  port: number;
  lang: string;
  done: string;
}
interface PageModule {
  ENGLISH_TEXTS: Record<string, string>;
  readSignInQuery(search: string): SignInQuery;
  isValidSignInRequest(query: SignInQuery): boolean;
  pageLanguage(lang: string): string;
  errorTextKey(error: unknown): string;
  callbackUrl(port: number, state: string, credentialJson: string): string;
  startDesktopSignInPage(options: {
    root: HTMLElement;
    location: { search: string; replace(url: string): void };
    signInWithProvider?: (provider: string) => Promise<unknown>;
    fetch?: (url: string) => Promise<Response>;
  }): { view: { kind: string; textKey: string }; loaded: Promise<void> };
}

let page: PageModule;
beforeAll(async () => {
  const path = "../../public/desktop-sign-in.js";
  page = (await import(/* @vite-ignore */ path)) as PageModule;
});

const STATE = "0f8c2b1e-6d3a-4c59-9a7e-2b4d6f8a1c3e";

function show(search: string, signInWithProvider?: (provider: string) => Promise<unknown>) {
  const root = document.createElement("main");
  document.body.replaceChildren(root);
  const location = { search, replace: vi.fn<(url: string) => void>() };
  const started = page.startDesktopSignInPage({ root, location, signInWithProvider });
  return { root, location, started, button: () => root.querySelector("button"), text: () => root.textContent ?? "" };
}

describe("hosted sign-in page", () => {
  it("accepts only a known provider, a 16 to 64 character state and a port from 1024 to 65535", () => {
    const cases: [string, boolean][] = [
      [`provider=google&state=${STATE}&port=53187&lang=fr`, true],
      [`provider=apple&state=${STATE}&port=1024`, true],
      [`provider=google&state=${STATE}&port=65535`, true],
      [`provider=google&state=${STATE}&port=1023`, false],
      [`provider=google&state=${STATE}&port=65536`, false],
      [`provider=google&state=${STATE}&port=5000.5`, false],
      [`provider=google&state=${STATE}&port=`, false],
      [`provider=google&state=${STATE}`, false],
      [`provider=google&state=abcdefghijklmno&port=5000`, false], // 15 characters
      [`provider=google&state=abcdefghijklmnop&port=5000`, true], // 16
      [`provider=google&state=${"a".repeat(64)}&port=5000`, true],
      [`provider=google&state=${"a".repeat(65)}&port=5000`, false],
      [`provider=google&state=abcdefgh.jklmnop&port=5000`, false],
      [`provider=github&state=${STATE}&port=5000`, false],
      [`provider=Google&state=${STATE}&port=5000`, false],
      [`state=${STATE}&port=5000`, false],
    ];
    for (const [search, valid] of cases) {
      expect(page.isValidSignInRequest(page.readSignInQuery(search)), search).toBe(valid);
    }
  });

  it.each([
    [`provider=google&state=${STATE}&port=1023&lang=en`],
    [`provider=google&state=abcdefghijklmno&port=53187&lang=en`],
    [`provider=twitter&state=${STATE}&port=53187`],
    [``],
  ])("shows the failure text and no button for %s", (search) => {
    const { button, text, root } = show(search);
    expect(button()).toBeNull();
    expect(text()).toBe(`Lomaru${english.core.authErrorFailed}`);
    expect(root.querySelector('[role="alert"]')).not.toBeNull();
  });

  it("shows only the return note once the handshake is done", () => {
    const { button, text } = show(`done=1&lang=en`);
    expect(button()).toBeNull();
    expect(text()).toBe(`Lomaru${english.core.authDesktopReturnToApp}`);
  });

  it("signs in with the provider and replaces the address with the listener's callback", async () => {
    const signIn = vi.fn(async () => ({ toJSON: () => ({ providerId: "google.com", idToken: "t&k=1" }) }));
    const { button, location } = show(`provider=google&state=${STATE}&port=53187&lang=de-DE`, signIn);
    expect(document.documentElement.lang).toBe("de-DE");
    expect(button()!.textContent).toBe(english.core.authSignInWithGoogle);
    button()!.click();
    expect(button()!.textContent).toBe(english.core.authSigningIn);
    expect(button()!.disabled).toBe(true);
    await vi.waitFor(() => expect(location.replace).toHaveBeenCalledTimes(1));
    expect(signIn).toHaveBeenCalledWith("google");
    const target = new URL(location.replace.mock.calls[0][0]);
    expect(target.origin).toBe("http://127.0.0.1:53187");
    expect(target.pathname).toBe("/callback");
    expect([...target.searchParams.keys()]).toEqual(["state", "credential"]);
    expect(target.searchParams.get("state")).toBe(STATE);
    expect(JSON.parse(target.searchParams.get("credential")!)).toEqual({ providerId: "google.com", idToken: "t&k=1" });
  });

  it("shows the provider's failure by its code and lets the learner try again", async () => {
    const cases: [unknown, string][] = [
      [{ code: "auth/popup-closed-by-user" }, english.core.authErrorCancelled],
      [{ code: "auth/cancelled-popup-request" }, english.core.authErrorCancelled],
      [{ code: "auth/account-exists-with-different-credential" }, english.core.authAnAccountAlreadyExistsWithADifferent],
      [{ code: "auth/network-request-failed" }, english.core.authErrorFailed],
      [null, english.core.authErrorFailed], // no credential came back
    ];
    for (const [failure, expected] of cases) {
      const signIn = failure === null ? async () => null : async () => Promise.reject(failure);
      const { button, text, location } = show(`provider=apple&state=${STATE}&port=53187`, signIn);
      expect(button()!.textContent).toBe(english.core.authSignInWithApple);
      button()!.click();
      await vi.waitFor(() => expect(button()!.disabled).toBe(false));
      expect(text()).toContain(expected);
      expect(button()!.textContent).toBe(english.core.authSignInWithApple);
      expect(location.replace).not.toHaveBeenCalled();
    }
  });

  it("uses a known language code for the page and English otherwise", () => {
    expect(page.pageLanguage("ja-JP")).toBe("ja-JP");
    expect(page.pageLanguage("ja")).toBe("en");
    expect(page.pageLanguage("")).toBe("en");
  });

  it("carries the string table's English texts", () => {
    const table: Record<string, string> = { ...english.core, ...english.onboarding };
    for (const [key, text] of Object.entries(page.ENGLISH_TEXTS)) expect(text, key).toBe(table[key]);
  });
});
