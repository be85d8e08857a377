import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AccountProvider } from "@/app/account/AccountProvider";
import { SIGNED_OUT_STATE } from "@/app/account/accountState";
import { LanguageProvider, memoryLanguageChoice, StringsProvider } from "@/app/i18n";
import { localSettings } from "@/app/settings/localSettings";
import { SettingsKeys } from "@/app/settings/keys";
import { invoke } from "@/bridge/invoke";
import { OnboardingScreen } from "./OnboardingScreen";

vi.mock("@/bridge/invoke", () => ({ invoke: vi.fn() }));
const invokeMock = vi.mocked(invoke) as unknown as ReturnType<typeof vi.fn>;

afterEach(() => {
  cleanup();
  invokeMock.mockReset();
});

const signedIn = {
  ...SIGNED_OUT_STATE,
  user: { uid: "u1", email: "dao@example.com", displayName: "Dao Sukjai", photoURL: null },
};

function renderSignedInAt(stepId: string, saveProfile: () => unknown) {
  localSettings.seed({
    [SettingsKeys.onboarding]: JSON.stringify({ stepId, data: { reason: "media", learningGoal: "personal" }, savedAt: 1 }),
  });
  const calls: string[] = [];
  invokeMock.mockImplementation(async (name: string, args?: Record<string, unknown>) => {
    calls.push(name);
    if (name === "profile.completeOnboarding") return saveProfile();
    if (name === "auth.state") return null;
    if (name.startsWith("settings.")) return { ok: true, version: 1 };
    throw new Error(`unexpected command ${name}: ${JSON.stringify(args)}`);
  });
  render(
    <LanguageProvider store={memoryLanguageChoice("en")}>
      <StringsProvider>
        <AccountProvider initialState={signedIn}>
          <MemoryRouter initialEntries={["/onboarding"]}>
            <Routes>
              <Route path="/onboarding" element={<OnboardingScreen />} />
              <Route path="/home" element={<p>home</p>} />
            </Routes>
          </MemoryRouter>
        </AccountProvider>
      </StringsProvider>
    </LanguageProvider>,
  );
  return calls;
}

describe("saving the profile of a signed-in account", () => {
  it("skips the account step and opens home once the profile is saved", async () => {
    const calls = renderSignedInAt("notifications", () => ({ uid: "u1" }));
    fireEvent.click(screen.getByRole("button", { name: "Skip" }));
    await screen.findByText("home");
    expect(calls).toContain("profile.completeOnboarding");
    expect(localSettings.readRecord(SettingsKeys.onboarding)).toBeNull();
  });

  it("stays on the step with the message when saving fails, keeping the saved progress", async () => {
    renderSignedInAt("notifications", () => {
      throw { code: "unavailable", message: "The disk is full." };
    });
    fireEvent.click(screen.getByRole("button", { name: "Skip" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Unable to save your profile. Please try again.");
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Get study reminders");
    expect(localSettings.readRecord<{ stepId: string }>(SettingsKeys.onboarding)?.stepId).toBe("notifications");
  });
});
