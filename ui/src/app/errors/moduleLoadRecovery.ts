// A script module that cannot be loaded (usually after an update replaced the
// files) is recovered by reloading the document, at most once per 10 seconds.
import { localSettings } from "@/app/settings/localSettings";
import { WindowKeys } from "@/app/settings/keys";

const MODULE_LOAD_FAILURES = [
  "failed to fetch dynamically imported module",
  "importing a module script failed",
  "error loading dynamically imported module",
  "chunkloaderror",
  "unable to preload css",
  "failed to load route module",
];

export const RELOAD_INTERVAL_MS = 10000;

function errorText(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  if (typeof error === "string") return error;
  try {
    return String((error as { message?: unknown })?.message ?? error);
  } catch {
    return "";
  }
}

export function isModuleLoadFailure(error: unknown): boolean {
  const text = errorText(error).toLowerCase();
  return MODULE_LOAD_FAILURES.some((pattern) => text.includes(pattern));
}

export interface RecoveryDeps {
  now(): number;
  readWindow(key: string): string | null;
  /** Resolves with whether the window store kept the value. */
  writeWindow(key: string, value: string): Promise<boolean>;
  reload(): void;
}

const defaultDeps: RecoveryDeps = {
  now: () => Date.now(),
  readWindow: (key) => localSettings.readWindowText(key),
  writeWindow: async (key, value) => (await localSettings.writeWindowText(key, value)).persisted,
  reload: () => window.location.reload(),
};

/**
 * Reloads the document unless a reload happened less than 10 seconds ago.
 * Resolves true when a reload was started. Without a usable window store it
 * does nothing, so a failure can never loop.
 */
export async function recoverFromModuleLoadFailure(deps: RecoveryDeps = defaultDeps): Promise<boolean> {
  const now = deps.now();
  const last = Number(deps.readWindow(WindowKeys.chunkLoadReload));
  if (Number.isFinite(last) && last > 0 && now - last < RELOAD_INTERVAL_MS) return false;
  if (!(await deps.writeWindow(WindowKeys.chunkLoadReload, String(now)))) return false;
  deps.reload();
  return true;
}
