import { describe, expect, it } from "vitest";
import { authErrorKey, checkEmailForm, providerErrorKey } from "./authErrors";

const error = (code: string) => ({ code, message: "x" });

describe("authErrorKey", () => {
  it.each([
    ["signIn", "auth/user-not-found", "authNoAccountFoundWithThisEmail"],
    ["signUp", "auth/user-not-found", "authNoAccountFoundWithThisEmail"],
    ["signIn", "auth/wrong-password", "authInvalidPasswordIfYouSignedUpWith"],
    ["signIn", "auth/invalid-credential", "authInvalidPasswordIfYouSignedUpWith"],
    ["signUp", "auth/wrong-password", "authInvalidEmailOrPassword"],
    ["signUp", "auth/email-already-in-use", "authAnAccountWithThisEmailAlreadyExists"],
    ["signUp", "auth/weak-password", "authPasswordMustBeAtLeast6Characters"],
    ["signIn", "auth/invalid-email", "authInvalidEmailAddress"],
    ["signIn", "auth/too-many-requests", "authTooManyAttempts"],
    ["signIn", "internal", "authErrorFailed"],
    ["reset", "auth/user-not-found", "authNoAccountFoundWithThisEmail"],
    ["reset", "auth/invalid-email", "authInvalidEmailAddress"],
    ["reset", "unavailable", "authFailedToSendResetEmailPleaseTry"],
    ["reset", "auth/reset-not-configured", "authResetNotConfigured"],
    ["confirmReset", "auth/invalid-action-code", "authResetCodeInvalid"],
  ] as const)("%s with %s shows %s", (operation, code, key) => {
    expect(authErrorKey(operation, error(code))).toBe(key);
  });

  it("treats anything without a code as a failure", () => {
    expect(authErrorKey("signIn", new Error("boom"))).toBe("authErrorFailed");
    expect(authErrorKey("signIn", null)).toBe("authErrorFailed");
  });
});

describe("checkEmailForm", () => {
  it.each([
    ["signIn", "", "pw", "", false, "authEmailIsRequired"],
    ["signIn", "a@b.co", "", "", false, "authPasswordIsRequired"],
    ["signIn", "a".repeat(250) + "@b.co", "secret", "", false, "authInvalidEmailAddress"],
    ["signIn", "a@b.co", "12345", "", false, null],
    ["create", "a@b.co", "12345", "12345", true, "authPasswordMustBeAtLeast6Characters"],
    ["create", "a@b.co", "123456", "123457", true, "authPasswordsDoNotMatch"],
    ["create", "a@b.co", "123456", "123456", false, "authErrorEulaRequired"],
    ["create", "a@b.co", "123456", "123456", true, null],
  ] as const)("%s %s", (mode, email, password, confirm, consent, key) => {
    expect(checkEmailForm(mode, email, password, confirm, consent)).toBe(key);
  });
});

describe("providerErrorKey", () => {
  it.each([
    ["google", "auth/account-exists-with-different-credential", "", "authAnAccountAlreadyExistsWithADifferent"],
    ["apple", "auth/popup-closed-by-user", "Sign-in was cancelled.", "authErrorCancelled"],
    ["google", "auth/cancelled-popup-request", "", "authErrorCancelled"],
    ["apple", "unavailable", "The request timed out.", "authSignInTookTooLongPleaseTry"],
    ["google", "", "Google sign-in did not return an id token.", "authGoogleSignInDidNotReturnA"],
    ["apple", "", "Apple sign-in did not return an id token.", "authAppleSignInFailedToReturnA"],
    ["google", "auth/invalid-credential", "The sign-in could not be verified: the token has expired.", "authErrorFailed"],
    ["apple", "auth/operation-not-allowed", "Sign-in with Apple is not set up on this machine.", "authErrorFailed"],
  ] as const)("%s with %s / %s shows %s", (provider, code, message, key) => {
    expect(providerErrorKey(provider, { code, message })).toBe(key);
  });
});
