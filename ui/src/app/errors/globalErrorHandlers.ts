// Unhandled asynchronous failures: two known harmless ones are only warned
// about; a failed module load starts the recovery.
import { isModuleLoadFailure, recoverFromModuleLoadFailure } from "./moduleLoadRecovery";

function reasonText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  return typeof reason === "string" ? reason : "";
}

export function isSuppressedRejection(reason: unknown): boolean {
  const text = reasonText(reason);
  return text === "Timeout (u)" || text.includes("reCAPTCHA Timeout");
}

export function installGlobalErrorHandlers(target: Window = window): void {
  target.addEventListener("unhandledrejection", (event) => {
    if (isSuppressedRejection(event.reason)) {
      event.preventDefault();
      console.warn("Suppressed a known harmless failure:", reasonText(event.reason));
      return;
    }
    if (isModuleLoadFailure(event.reason)) void recoverFromModuleLoadFailure();
  });
  // Vite reports a module preload it could not fetch.
  target.addEventListener("vite:preloadError", (event) => {
    event.preventDefault();
    void recoverFromModuleLoadFailure();
  });
}
