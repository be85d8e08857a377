// "/onboarding": the questions, the chart, the plan and the account, one step
// at a time, full window. The flow's rules live in ../flow/onboardingFlow.ts;
// this screen moves between the steps and saves the profile at the end.
import { useCallback, useEffect, useRef, useState } from "react";
import { Navigate, useNavigate } from "react-router";
import { useAccount } from "@/app/account/AccountProvider";
import { runAccountOperation } from "@/app/account/accountCore";
import { useStrings } from "@/app/i18n";
import { addresses } from "@/app/routing/addresses";
import { invoke } from "@/bridge/invoke";
import { IconButton } from "@/components";
import { nextStep, previousStep, progressShare, showsHeader, withAnswer, type OnboardingAnswers } from "../flow/onboardingFlow";
import { SAVE_FAILED_KEY } from "../flow/saveFailure";
import { useOnboardingState } from "../flow/useOnboardingState";
import { OnboardingStep, type StepControls } from "../steps/OnboardingStep";
import "../onboarding.css";

export function OnboardingScreen() {
  const { t } = useStrings();
  const account = useAccount();
  const navigate = useNavigate();
  const { state, setState, finish } = useOnboardingState();
  const [message, setMessage] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const signedIn = account.user !== null;

  /** Saves the profile from the answers; on success onboarding ends and home opens. */
  const saveProfile = useCallback(
    async (answers: OnboardingAnswers): Promise<boolean> => {
      if (savingRef.current) return false;
      savingRef.current = true;
      setSaving(true);
      try {
        // The core builds the profile and the plan from the answers in one write.
        await runAccountOperation(() => invoke("profile.completeOnboarding", { answers }));
        await finish();
        navigate(addresses.home(), { replace: true });
        return true;
      } catch (error) {
        console.error("[Onboarding] Saving the profile failed:", error);
        setMessage(t(SAVE_FAILED_KEY));
        return false;
      } finally {
        savingRef.current = false;
        setSaving(false);
      }
    },
    [finish, navigate, t],
  );

  const goNext = useCallback(
    (answer?: Partial<OnboardingAnswers>) => {
      const answers = withAnswer(state.answers, answer);
      const next = nextStep(state.stepId, answers);
      setMessage(null);
      if (next === "auth" && signedIn) {
        // A signed-in account has nothing to create: the profile is saved at once.
        setState({ stepId: state.stepId, answers });
        void saveProfile(answers);
        return;
      }
      if (next) setState({ stepId: next, answers });
    },
    [saveProfile, setState, signedIn, state],
  );

  const goBack = useCallback(() => {
    const previous = previousStep(state.stepId, state.answers, signedIn);
    setMessage(null);
    if (previous) setState({ stepId: previous, answers: state.answers });
  }, [setState, signedIn, state]);

  // The heading of each step takes the focus, so a screen reader reads it and Tab starts there.
  const main = useRef<HTMLElement>(null);
  useEffect(() => {
    main.current?.querySelector<HTMLElement>("h1")?.focus({ preventScroll: true });
  }, [state.stepId]);

  if (account.userProfile?.hasCompletedOnboardingV2 === true && !saving) return <Navigate to={addresses.home()} replace />;

  const controls: StepControls = {
    answers: state.answers,
    signedIn,
    saving,
    message,
    setMessage,
    next: goNext,
    saveProfile,
  };
  const share = progressShare(state.stepId, state.answers);

  return (
    <div className="onboarding" data-step={state.stepId}>
      {showsHeader(state.stepId) && (
        <header className="onboarding-header">
          <IconButton icon="arrow_back" label={t("onboardingV2Back")} onClick={goBack} disabled={saving} className="onboarding-back" />
          <div
            className="onboarding-progress"
            role="progressbar"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(share * 100)}
          >
            <div className="onboarding-progress-fill" style={{ width: `${share * 100}%` }} />
          </div>
        </header>
      )}
      <main ref={main} className="onboarding-main">
        <OnboardingStep key={state.stepId} stepId={state.stepId} controls={controls} />
      </main>
    </div>
  );
}
