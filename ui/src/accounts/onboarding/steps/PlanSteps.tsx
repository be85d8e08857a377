// The plan-building animation and the preview of today's plan for the answers.
import { useStrings } from "@/app/i18n";
import { useCommand } from "@/bridge/useCommand";
import { Button, Icon } from "@/components";
import { BuildingProgress } from "../building/BuildingProgress";
import { StepLayout } from "./StepLayout";
import type { StepControls } from "./OnboardingStep";

export function BuildingStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  const { next } = controls;
  return (
    <StepLayout title={t("onboardingV2BuildingTitle")} className="onboarding-building">
      <BuildingProgress onDone={() => next()} />
    </StepLayout>
  );
}

/** Icon, title and description of a task by its category; unknown categories read as flashcards. */
const TASK_TEXTS: Record<string, { icon: string; title: string; description: string }> = {
  flashcards: { icon: "style", title: "planTaskFlashcardsFallbackTitle", description: "planPreviewFlashcardsDescription" },
  alphabet: { icon: "translate", title: "planTaskAlphabetTitle", description: "planTaskAlphabetDescription" },
  conversation: { icon: "forum", title: "planTaskConversationTitle", description: "planTaskConversationDescription" },
  culture: { icon: "movie", title: "planTaskCultureTitle", description: "planTaskCultureDescription" },
  writing: { icon: "edit", title: "planTaskWritingTitle", description: "planTaskWritingDescription" },
  stories: { icon: "auto_stories", title: "planTaskStoriesTitle", description: "planTaskStoriesDescription" },
};

export function taskTexts(category: string) {
  return TASK_TEXTS[category] ?? TASK_TEXTS.flashcards;
}

const planFailed = (error: unknown) => console.error("[Onboarding] The plan preview failed:", error);

export function CompletedPlanStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  const plan = useCommand("plan.learnerPlan", { answers: controls.answers }, { onError: planFailed });
  const preview = plan.data?.preview ?? null;
  const failed = plan.error !== null;

  return (
    <StepLayout
      title={t("onboardingV2CompletedTitle")}
      subtitle={t("onboardingV2CompletedBody")}
      message={failed ? t("statusError") : controls.message}
      actions={
        <Button variant="primary" block disabled={controls.saving} onClick={() => controls.next()}>
          {t("onboardingV2Continue")}
        </Button>
      }
    >
      {preview && (
        <div className="onboarding-plan" aria-live="polite">
          <div className="onboarding-plan-head">
            <div>
              <h2>{t("onboardingV2TodaysPlan")}</h2>
              <p>{t("onboardingV2PlanTasks")}</p>
            </div>
            <span className="onboarding-plan-budget">{t("onboardingV2PlanMins", { minutes: preview.timeBudget })}</span>
          </div>
          <ul className="onboarding-plan-tasks">
            {preview.tasks.map((task) => {
              const texts = taskTexts(task.category);
              return (
                <li key={task.id} className="onboarding-plan-task">
                  <span className="onboarding-plan-icon" aria-hidden="true">
                    <Icon name={texts.icon} size={22} />
                  </span>
                  <span className="onboarding-plan-text">
                    <strong>{t(texts.title)}</strong>
                    <span>{t(texts.description)}</span>
                  </span>
                  <span className="onboarding-plan-minutes">{t("onboardingV2PlanMins", { minutes: task.estimatedMinutes })}</span>
                </li>
              );
            })}
          </ul>
          {preview.upgradeOptions.length > 0 && (
            <div className="onboarding-plan-upgrade">
              <p>{t("onboardingV2PlanUpgrade")}</p>
              <div className="onboarding-plan-upgrade-options">
                {preview.upgradeOptions.slice(0, 2).map((minutes) => (
                  <button key={minutes} type="button" className="onboarding-plan-upgrade-option" tabIndex={-1} aria-disabled="true">
                    {t("onboardingV2PlanMins", { minutes })}
                  </button>
                ))}
              </div>
            </div>
          )}
        </div>
      )}
    </StepLayout>
  );
}
