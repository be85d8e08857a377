import { describe, expect, it } from "vitest";
import { act, render, waitFor } from "@testing-library/react";
import { AccountProvider } from "@/app/account/AccountProvider";
import { SIGNED_OUT_STATE } from "@/app/account/accountState";
import { LocalSettings, type SettingsTransport } from "@/app/settings/localSettings";
import { DeveloperSettingsProvider, useDeveloperSettings, type DeveloperSettings } from "./DeveloperSettingsProvider";

const quietTransport: SettingsTransport = {
  snapshot: async () => ({ local: {}, window: {}, persistent: true }),
  write: async () => ({ persisted: true }),
  remove: async () => {},
  subscribe: () => () => {},
};

function renderFor(email: string | null, values: Record<string, string>) {
  const settings = new LocalSettings(quietTransport);
  settings.seed(values);
  let developer!: DeveloperSettings;
  function Probe() {
    developer = useDeveloperSettings();
    return null;
  }
  const user = email ? { uid: "u1", email, displayName: null, photoURL: null } : null;
  render(
    <AccountProvider initialState={{ ...SIGNED_OUT_STATE, user }}>
      <DeveloperSettingsProvider settings={settings} checkDeveloper={async (address) => address === "dev@lomaru.app"}>
        <Probe />
      </DeveloperSettingsProvider>
    </AccountProvider>,
  );
  return { settings, developer: () => developer };
}

const allOn = {
  "lomaru-debug": "true",
  "lomaru-hide-firestore-counter": "false",
  "lomaru-culture-interaction-debug": "true",
  "lomaru-force-offline-writing": "true",
  "lomaru-force-mobile-layout": "true",
};

describe("developer settings", () => {
  it.each([null, "learner@example.com"])("for %s every value is off and every toggle inert", async (email) => {
    const { developer, settings } = renderFor(email, allOn);
    await act(async () => {});
    const d = developer();
    expect([d.isDevUser, d.debugEnabled, d.cultureInteractionDebugEnabled, d.forceOfflineWriting, d.forceMobileLayout, d.showAdminReports])
      .toEqual([false, false, false, false, false, false]);
    expect(d.isFirestoreCounterHidden).toBe(true);
    act(() => {
      d.toggleDebug();
      d.toggleForceMobileLayout();
      d.toggleAdminReports();
    });
    expect(settings.readText("lomaru-debug")).toBe("true");
    expect(settings.readText("lomaru-force-mobile-layout")).toBe("true");
    expect(developer().showAdminReports).toBe(false);
  });

  it("a developer account sees the stored values and its toggles change them", async () => {
    const { developer, settings } = renderFor("dev@lomaru.app", allOn);
    await waitFor(() => expect(developer().isDevUser).toBe(true));
    expect(developer().debugEnabled).toBe(true);
    expect(developer().isFirestoreCounterHidden).toBe(false);
    act(() => developer().toggleDebug());
    expect(settings.readText("lomaru-debug")).toBeNull(); // removed when disabled
    act(() => developer().toggleForceMobileLayout());
    expect(settings.readText("lomaru-force-mobile-layout")).toBe("false");
    act(() => developer().toggleAdminReports());
    expect(developer().showAdminReports).toBe(true);
  });
});
