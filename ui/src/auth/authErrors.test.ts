import { describe, expect, it } from "vitest";
import { authErrorKey, checkEmailForm } from "./authErrors";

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
