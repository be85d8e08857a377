// Which string the sign-in screen shows for a failed operation.
import type { AuthMode } from "@/app/routing/queryParams";

export type EmailOperation = "signIn" | "signUp" | "reset" | "confirmReset";

function codeAndMessage(error: unknown): { code: string; message: string } {
  const value = (error ?? {}) as { code?: unknown; message?: unknown };
  return {
    code: typeof value.code === "string" ? value.code : "",
    message: typeof value.message === "string" ? value.message.toLowerCase() : "",
  };
}

/** The string key for a failed e-mail operation. */
export function authErrorKey(operation: EmailOperation, error: unknown): string {
  const { code } = codeAndMessage(error);
  if (code === "auth/reset-not-configured") return "authResetNotConfigured";
  if (operation === "reset") {
    if (code === "auth/user-not-found") return "authNoAccountFoundWithThisEmail";
    if (code === "auth/invalid-email") return "authInvalidEmailAddress";
    return "authFailedToSendResetEmailPleaseTry";
  }
  if (operation === "confirmReset") {
    if (code === "auth/invalid-action-code") return "authResetCodeInvalid";
    if (code === "auth/weak-password") return "authPasswordMustBeAtLeast6Characters";
    return "authErrorFailed";
  }
  switch (code) {
    case "auth/user-not-found":
      return "authNoAccountFoundWithThisEmail";
    case "auth/wrong-password":
    case "auth/invalid-credential":
      return operation === "signIn" ? "authInvalidPasswordIfYouSignedUpWith" : "authInvalidEmailOrPassword";
    case "auth/email-already-in-use":
      return "authAnAccountWithThisEmailAlreadyExists";
    case "auth/weak-password":
      return "authPasswordMustBeAtLeast6Characters";
    case "auth/invalid-email":
      return "authInvalidEmailAddress";
    case "auth/too-many-requests":
      return "authTooManyAttempts";
    default:
      return "authErrorFailed";
  }
}

/** The string key for a failed Google or Apple sign-in. */
export function providerErrorKey(provider: "google" | "apple", error: unknown): string {
  const { code, message } = codeAndMessage(error);
  if (code === "auth/account-exists-with-different-credential") return "authAnAccountAlreadyExistsWithADifferent";
  if (code === "auth/popup-closed-by-user" || code === "auth/cancelled-popup-request") return "authErrorCancelled";
  if (message.includes("timed out")) return "authSignInTookTooLongPleaseTry";
  if (provider === "google" && message.includes("did not return an id token")) return "authGoogleSignInDidNotReturnA";
  if (provider === "apple" && message.includes("id token")) return "authAppleSignInFailedToReturnA";
  return "authErrorFailed";
}

/** The first fault of the e-mail form, in the order the screen checks them, or null. */
export function checkEmailForm(mode: AuthMode, email: string, password: string, confirm: string, consent: boolean): string | null {
  if (!email) return "authEmailIsRequired";
  if (email.length > 254) return "authInvalidEmailAddress";
  if (!password) return "authPasswordIsRequired";
  if (mode === "create") {
    if (password.length < 6) return "authPasswordMustBeAtLeast6Characters";
    if (password !== confirm) return "authPasswordsDoNotMatch";
    if (!consent) return "authErrorEulaRequired";
  }
  return null;
}
