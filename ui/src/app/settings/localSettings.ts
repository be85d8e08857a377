// The page's side of the local settings store. The store itself lives in the
// core (settings.* commands); the page keeps a synchronous mirror, filled once
// at start, so screens read settings without waiting. Writes change the mirror
// at once and go to the core in the order they were made; changes made by the
// core or by another page arrive as "settings-changed" events.
import { invoke } from "@/bridge/invoke";
import { listen } from "@/bridge/events";

export type SettingsScope = "local" | "window";

export interface SettingsWrite {
  /** True when the value outlives the page (persistent or window store). */
  persisted: boolean;
}

export interface SettingsSnapshot {
  local: Record<string, string>;
  window: Record<string, string>;
  persistent: boolean;
}

export interface SettingsChange {
  key: string;
  value: string | null;
  scope: SettingsScope;
}

/** How the mirror reaches the core; tests replace it. */
export interface SettingsTransport {
  snapshot(): Promise<SettingsSnapshot>;
  write(key: string, value: string, scope: SettingsScope): Promise<SettingsWrite>;
  remove(key: string, scope: SettingsScope): Promise<void>;
  subscribe(handler: (change: SettingsChange) => void): () => void;
}

export const coreSettingsTransport: SettingsTransport = {
  snapshot: () => invoke("settings.snapshot"),
  write: (key, value, scope) => invoke("settings.writeText", { key, value, scope }),
  remove: async (key, scope) => {
    await invoke("settings.remove", { key, scope });
  },
  subscribe: (handler) => listen("settings-changed", handler),
};

export class LocalSettings {
  private readonly local = new Map<string, string>();
  private readonly window = new Map<string, string>();
  private readonly pending = new Map<string, number>();
  private readonly listeners = new Set<() => void>();
  private queue: Promise<unknown> = Promise.resolve();
  private unsubscribe: (() => void) | null = null;
  private version = 0;
  /** False when the core could not keep settings on disk (or was unreachable). */
  persistent = false;
  loaded = false;

  constructor(private readonly transport: SettingsTransport = coreSettingsTransport) {}

  /** Fills the mirror from the core. Without the core the mirror starts empty and lives in memory. */
  async load(): Promise<void> {
    this.unsubscribe ??= this.transport.subscribe((change) => this.applyRemote(change));
    try {
      const snapshot = await this.transport.snapshot();
      this.local.clear();
      this.window.clear();
      for (const [key, value] of Object.entries(snapshot.local)) this.local.set(key, value);
      for (const [key, value] of Object.entries(snapshot.window)) this.window.set(key, value);
      this.persistent = snapshot.persistent;
    } catch (error) {
      console.warn("Settings are kept in memory only:", error);
      this.persistent = false;
    }
    this.loaded = true;
    this.changed();
  }

  /** Fills the mirror directly (tests, previews). */
  seed(values: Record<string, string>, windowValues: Record<string, string> = {}): void {
    for (const [key, value] of Object.entries(values)) this.local.set(key, value);
    for (const [key, value] of Object.entries(windowValues)) this.window.set(key, value);
    this.loaded = true;
    this.changed();
  }

  readText(key: string): string | null {
    return this.local.get(key) ?? null;
  }

  writeText(key: string, value: string): Promise<SettingsWrite> {
    this.local.set(key, value);
    this.changed();
    return this.send(key, () => this.transport.write(key, value, "local"));
  }

  remove(key: string): Promise<void> {
    const had = this.local.delete(key);
    if (had) this.changed();
    return this.send(key, () => this.transport.remove(key, "local")).then(() => undefined);
  }

  readRecord<T = unknown>(key: string): T | null {
    const text = this.readText(key);
    if (text === null) return null;
    try {
      return JSON.parse(text) as T;
    } catch {
      return null;
    }
  }

  writeRecord(key: string, value: unknown): Promise<SettingsWrite> {
    let text: string;
    try {
      text = JSON.stringify(value) ?? "{}";
    } catch {
      text = "{}"; // cycles and other values JSON cannot hold
    }
    return this.writeText(key, text);
  }

  readFlag(key: string): boolean {
    return this.readText(key) === "true";
  }

  setFlag(key: string): Promise<SettingsWrite> {
    return this.writeText(key, "true");
  }

  clearFlag(key: string): Promise<void> {
    return this.remove(key);
  }

  readWindowText(key: string): string | null {
    return this.window.get(key) ?? null;
  }

  writeWindowText(key: string, value: string): Promise<SettingsWrite> {
    this.window.set(key, value);
    this.changed();
    return this.send(`window:${key}`, () => this.transport.write(key, value, "window"));
  }

  removeWindowText(key: string): Promise<void> {
    if (this.window.delete(key)) this.changed();
    return this.send(`window:${key}`, () => this.transport.remove(key, "window")).then(() => undefined);
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Changes on every change of the mirror (for useSyncExternalStore). */
  getVersion(): number {
    return this.version;
  }

  /** Resolves once every write made so far has reached the core. */
  flush(): Promise<void> {
    return this.queue.then(() => undefined);
  }

  private send<T>(pendingKey: string, operation: () => Promise<T>): Promise<SettingsWrite> {
    this.pending.set(pendingKey, (this.pending.get(pendingKey) ?? 0) + 1);
    const done = this.queue.then(operation).then(
      (result) => {
        const write = result as Partial<SettingsWrite> | undefined;
        return { persisted: write?.persisted ?? true };
      },
      (error: unknown) => {
        // The value stays in this page's mirror: it lasts until the page closes.
        console.warn("A setting could not be kept:", error);
        return { persisted: false };
      },
    );
    this.queue = done.finally(() => {
      const left = (this.pending.get(pendingKey) ?? 1) - 1;
      if (left > 0) this.pending.set(pendingKey, left);
      else this.pending.delete(pendingKey);
    });
    return done;
  }

  private applyRemote(change: SettingsChange): void {
    const target = change.scope === "window" ? this.window : this.local;
    const pendingKey = change.scope === "window" ? `window:${change.key}` : change.key;
    // Our own write is on its way: the mirror already holds the newest value.
    if (this.pending.has(pendingKey)) return;
    if (change.value === null) {
      if (!target.delete(change.key)) return;
    } else {
      if (target.get(change.key) === change.value) return;
      target.set(change.key, change.value);
    }
    this.changed();
  }

  private changed(): void {
    this.version += 1;
    for (const listener of this.listeners) listener();
  }
}

/** The one store of the page. */
export const localSettings = new LocalSettings();
