// The question steps: one choice among cards (a radio group, so arrow keys
// move between them), Continue disabled until something is chosen.
import { useId, useState } from "react";
import { useStrings } from "@/app/i18n";
import { Button, Icon } from "@/components";
import {
  GOALS,
  LEVELS,
  REASONS,
  WRITING_INTERESTS,
  type OnboardingAnswers,
  type StepId,
} from "../flow/onboardingFlow";
import { StepLayout } from "./StepLayout";
import type { StepControls } from "./OnboardingStep";

interface Choice {
  value: string;
  label: string;
  sub?: string;
  icon?: string;
}

interface Question {
  field: "reason" | "speakingLevel" | "readingLevel" | "writingInterest" | "learningGoal";
  title: string;
  subtitle?: string;
  /** The option's key is the prefix followed by the capitalised value. */
  optionPrefix: string;
  values: readonly string[];
  withSub: boolean;
  icons?: Record<string, string>;
}

const QUESTIONS: Partial<Record<StepId, Question>> = {
  reason: {
    field: "reason",
    title: "onboardingV2WhyTitle",
    subtitle: "onboardingV2WhySubtitle",
    optionPrefix: "onboardingV2Why",
    values: REASONS,
    withSub: false,
    icons: { living: "home", dating: "favorite", visiting: "flight", media: "movie", other: "more_horiz" },
  },
  speaking: { field: "speakingLevel", title: "onboardingV2SpeakTitle", optionPrefix: "onboardingV2Speak", values: LEVELS, withSub: true },
  reading: { field: "readingLevel", title: "onboardingV2ReadingTitle", optionPrefix: "onboardingV2Reading", values: LEVELS, withSub: true },
  "writing-interest": {
    field: "writingInterest",
    title: "onboardingV2WritingTitle",
    subtitle: "onboardingV2WritingSubtitle",
    optionPrefix: "onboardingV2Writing",
    values: WRITING_INTERESTS,
    withSub: true,
    icons: { skip: "record_voice_over", invested: "draw" },
  },
  goal: {
    field: "learningGoal",
    title: "onboardingV2GoalTitle",
    subtitle: "onboardingV2GoalSubtitle",
    optionPrefix: "onboardingV2Goal",
    values: GOALS,
    withSub: true,
    icons: { survival: "restaurant", personal: "groups", fluent: "forum", expert: "workspace_premium" },
  },
};

const LEVEL_BARS: Record<string, number> = { none: 0, beginner: 1, intermediate: 2, expert: 3 };

export function isChoiceStep(step: StepId): boolean {
  return QUESTIONS[step] !== undefined;
}

const capitalised = (value: string) => value.charAt(0).toUpperCase() + value.slice(1);

export function ChoiceStep({ stepId, controls }: { stepId: StepId; controls: StepControls }) {
  const { t } = useStrings();
  const question = QUESTIONS[stepId]!;
  const [chosen, setChosen] = useState<string | undefined>(controls.answers[question.field]);
  const name = useId();
  const choices: Choice[] = question.values.map((value) => {
    const key = question.optionPrefix + capitalised(value);
    return { value, label: t(key), sub: question.withSub ? t(`${key}Sub`) : undefined, icon: question.icons?.[value] };
  });
  const isLevel = question.values === LEVELS;

  return (
    <StepLayout
      title={t(question.title)}
      subtitle={question.subtitle ? t(question.subtitle) : undefined}
      message={controls.message}
      actions={
        <Button
          variant="primary"
          block
          disabled={chosen === undefined || controls.saving}
          onClick={() => controls.next({ [question.field]: chosen } as Partial<OnboardingAnswers>)}
        >
          {t("onboardingV2Continue")}
        </Button>
      }
    >
      <div className="onboarding-choices" role="radiogroup" aria-label={t(question.title)}>
        {choices.map((choice) => (
          <label key={choice.value} className={`onboarding-choice${chosen === choice.value ? " is-chosen" : ""}`}>
            <input
              type="radio"
              name={name}
              value={choice.value}
              checked={chosen === choice.value}
              onChange={() => setChosen(choice.value)}
            />
            {isLevel ? (
              <span className="onboarding-choice-bars" aria-hidden="true" data-level={LEVEL_BARS[choice.value]}>
                <i />
                <i />
                <i />
              </span>
            ) : (
              choice.icon && <Icon name={choice.icon} size={24} className="onboarding-choice-icon" />
            )}
            <span className="onboarding-choice-text">
              <span className="onboarding-choice-label">{choice.label}</span>
              {choice.sub && <span className="onboarding-choice-sub">{choice.sub}</span>}
            </span>
            <Icon name="check_circle" size={22} className="onboarding-choice-check" />
          </label>
        ))}
      </div>
    </StepLayout>
  );
}
