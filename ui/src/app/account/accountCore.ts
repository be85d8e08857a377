// The core's account state as the page holds it: one snapshot, refreshed by
// every "auth-state" event and after every account operation, so a screen
// sees the result of its own operation even before the event arrives.
import { useSyncExternalStore } from "react";
import { invoke } from "@/bridge/invoke";
import { listen } from "@/bridge/events";
import type { CommandResults } from "@/bridge/generated/commands";

export type AccountSnapshot = CommandResults["auth.state"];
export type ProfileView = NonNullable<AccountSnapshot["profileView"]>;

type Listener = (snapshot: AccountSnapshot | null) => void;

let current: AccountSnapshot | null = null;
let failed = false;
let started = false;
const listeners = new Set<Listener>();

function publish(snapshot: AccountSnapshot | null) {
  current = snapshot;
  for (const listener of listeners) listener(snapshot);
}

export function accountSnapshot(): AccountSnapshot | null {
  return current;
}

/** True when the core could not be asked for the account state at all. */
export function accountCoreFailed(): boolean {
  return failed;
}

export function subscribeAccount(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export async function refreshAccount(): Promise<AccountSnapshot | null> {
  try {
    const snapshot = await invoke("auth.state");
    failed = false;
    publish(snapshot);
    return snapshot;
  } catch {
    failed = true;
    publish(current);
    return current;
  }
}

/** Starts following the core's account state (once per page). */
export function startAccountSync(): void {
  if (started) return;
  started = true;
  listen("auth-state", (snapshot) => {
    if (snapshot && typeof snapshot === "object") publish(snapshot);
  });
  void refreshAccount();
}

/** Runs an account operation, then takes the state it left. */
export async function runAccountOperation<T>(operation: () => Promise<T>): Promise<T> {
  try {
    return await operation();
  } finally {
    await refreshAccount();
  }
}

export function useAccountSnapshot(): AccountSnapshot | null {
  return useSyncExternalStore(
    (onChange) => subscribeAccount(() => onChange()),
    () => current,
    () => current,
  );
}
