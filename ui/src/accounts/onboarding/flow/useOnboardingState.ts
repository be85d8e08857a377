// The flow's state (step and answers), resumed from "lomaru-onboarding-v2" and
// written back with the time on every step change until the profile is saved.
import { useCallback, useEffect, useRef, useState } from "react";
import { localSettings } from "@/app/settings/localSettings";
import { SettingsKeys } from "@/app/settings/keys";
import { resumeFrom, type OnboardingAnswers, type OnboardingRecord, type StepId } from "./onboardingFlow";

export interface OnboardingState {
  stepId: StepId;
  answers: OnboardingAnswers;
}

export function useOnboardingState() {
  const [state, setState] = useState<OnboardingState>(() => resumeFrom(localSettings.readRecord(SettingsKeys.onboarding)));
  const finished = useRef(false);

  useEffect(() => {
    if (finished.current) return;
    const record: OnboardingRecord = { stepId: state.stepId, data: state.answers, savedAt: Date.now() };
    void localSettings.writeRecord(SettingsKeys.onboarding, record).catch((error: unknown) => {
      console.warn("[Onboarding] Progress could not be saved:", error);
    });
  }, [state]);

  /** Ends the flow: nothing more is written and the saved state is removed. */
  const finish = useCallback(async () => {
    finished.current = true;
    await localSettings.remove(SettingsKeys.onboarding).catch(() => {});
  }, []);

  return { state, setState, finish };
}
