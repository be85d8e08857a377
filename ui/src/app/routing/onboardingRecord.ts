// The sign-in screen sends a learner back into onboarding at a given step,
// keeping the answers saved so far (record "lomaru-onboarding-v2").
import { localSettings } from "@/app/settings/localSettings";
import { SettingsKeys } from "@/app/settings/keys";

export function keepOnboardingAt(stepId: "reason" | "landing"): Promise<unknown> {
  const saved = localSettings.readRecord<{ data?: unknown }>(SettingsKeys.onboarding);
  const data = saved && typeof saved === "object" && saved.data && typeof saved.data === "object" ? saved.data : {};
  return localSettings.writeRecord(SettingsKeys.onboarding, { stepId, data, savedAt: Date.now() });
}
