import { describe, expect, it } from "vitest";
import { LocalSettings, type SettingsChange, type SettingsSnapshot, type SettingsTransport } from "./localSettings";

/** A core in memory whose answers the test releases one by one. */
function fakeCore(snapshot: SettingsSnapshot = { local: {}, window: {}, persistent: true }) {
  const stored = new Map(Object.entries(snapshot.local));
  const arrived: string[] = [];
  let emit: (change: SettingsChange) => void = () => {};
  let failing = false;
  const transport: SettingsTransport = {
    snapshot: async () => snapshot,
    write: async (key, value) => {
      if (failing) throw new Error("unreachable");
      arrived.push(`${key}=${value}`);
      stored.set(key, value);
      return { persisted: snapshot.persistent };
    },
    remove: async (key) => {
      arrived.push(`-${key}`);
      stored.delete(key);
    },
    subscribe: (handler) => {
      emit = handler;
      return () => {};
    },
  };
  return { transport, stored, arrived, emit: (c: SettingsChange) => emit(c), fail: () => (failing = true) };
}

describe("settings mirror", () => {
  it("reads synchronously after load and sends writes to the core in order", async () => {
    const core = fakeCore({ local: { "lomaru-theme": "teal" }, window: {}, persistent: true });
    const settings = new LocalSettings(core.transport);
    await settings.load();
    expect(settings.readText("lomaru-theme")).toBe("teal");
    void settings.writeText("lomaru-theme-mode", "light");
    void settings.writeText("lomaru-theme-mode", "system");
    void settings.remove("lomaru-theme");
    expect(settings.readText("lomaru-theme-mode")).toBe("system"); // at once, before the core answers
    await settings.flush();
    expect(core.arrived).toEqual(["lomaru-theme-mode=light", "lomaru-theme-mode=system", "-lomaru-theme"]);
    expect(core.stored.get("lomaru-theme-mode")).toBe("system");
  });

  it("follows changes from elsewhere, but not echoes of its own writes still in flight", async () => {
    const core = fakeCore();
    const settings = new LocalSettings(core.transport);
    await settings.load();
    const pending = settings.writeText("lomaru-theme", "red");
    core.emit({ key: "lomaru-theme", value: "orange", scope: "local" }); // older value, arriving late
    expect(settings.readText("lomaru-theme")).toBe("red");
    await pending;
    core.emit({ key: "lomaru-auth-hint", value: "true", scope: "local" });
    expect(settings.readFlag("lomaru-auth-hint")).toBe(true);
    core.emit({ key: "lomaru-auth-hint", value: null, scope: "local" });
    expect(settings.readFlag("lomaru-auth-hint")).toBe(false);
  });

  it("keeps a value in the page when the core cannot, and says it did not persist", async () => {
    const core = fakeCore({ local: {}, window: {}, persistent: false });
    const settings = new LocalSettings(core.transport);
    await settings.load();
    expect(settings.persistent).toBe(false);
    core.fail();
    expect(await settings.writeText("lomaru-theme-mode", "light")).toEqual({ persisted: false });
    expect(settings.readText("lomaru-theme-mode")).toBe("light");
  });

  it("reads records and flags strictly", async () => {
    const settings = new LocalSettings(fakeCore().transport);
    settings.seed({ broken: "{nope", flag: "TRUE" });
    expect(settings.readRecord("broken")).toBeNull();
    expect(settings.readFlag("flag")).toBe(false);
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    await settings.writeRecord("record", cyclic);
    expect(settings.readText("record")).toBe("{}");
    await settings.writeRecord("record", { stepId: "reason" });
    expect(settings.readRecord("record")).toEqual({ stepId: "reason" });
  });
});
