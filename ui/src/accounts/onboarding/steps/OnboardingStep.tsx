// One step of the flow by its id, with what every step may do.
import type { OnboardingAnswers, StepId } from "../flow/onboardingFlow";
import { AuthStep } from "./AuthStep";
import { ChoiceStep, isChoiceStep } from "./ChoiceStep";
import { ContextStep } from "./ContextStep";
import { CompetitionStep, DoneStep, ProofStep, RealisticStep } from "./InfoSteps";
import { LandingStep, SplashStep } from "./LandingStep";
import { NotificationsStep } from "./NotificationsStep";
import { PaceStep } from "./PaceStep";
import { BuildingStep, CompletedPlanStep } from "./PlanSteps";

export interface StepControls {
  answers: OnboardingAnswers;
  signedIn: boolean;
  /** True while the profile is being saved. */
  saving: boolean;
  message: string | null;
  setMessage(message: string | null): void;
  /** Records the step's answer (if any) and moves to the next visible step. */
  next(answer?: Partial<OnboardingAnswers>): void;
  /** Saves the profile from the answers; resolves false when it failed (the message is shown). */
  saveProfile(answers: OnboardingAnswers): Promise<boolean>;
}

export function OnboardingStep({ stepId, controls }: { stepId: StepId; controls: StepControls }) {
  if (isChoiceStep(stepId)) return <ChoiceStep stepId={stepId} controls={controls} />;
  switch (stepId) {
    case "splash":
      return <SplashStep controls={controls} />;
    case "landing":
      return <LandingStep controls={controls} />;
    case "proof":
      return <ProofStep controls={controls} />;
    case "pace":
      return <PaceStep controls={controls} />;
    case "realistic":
      return <RealisticStep controls={controls} />;
    case "competition":
      return <CompetitionStep controls={controls} />;
    case "context":
      return <ContextStep controls={controls} />;
    case "done":
      return <DoneStep controls={controls} />;
    case "building":
      return <BuildingStep controls={controls} />;
    case "completed-plan":
      return <CompletedPlanStep controls={controls} />;
    case "notifications":
      return <NotificationsStep controls={controls} />;
    case "auth":
      return <AuthStep controls={controls} />;
    default:
      return null;
  }
}
