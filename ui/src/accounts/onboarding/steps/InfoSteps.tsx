// The steps that only show something: the proof chart, "realistic", the
// sample leaderboard and "done".
import { useLanguage, useStrings } from "@/app/i18n";
import { Button, Icon } from "@/components";
import { ProofChart } from "../proof/ProofChart";
import { StepLayout } from "./StepLayout";
import type { StepControls } from "./OnboardingStep";

const capitalised = (value: string) => value.charAt(0).toUpperCase() + value.slice(1);

function ContinueButton({ controls, label }: { controls: StepControls; label?: string }) {
  const { t } = useStrings();
  return (
    <Button variant="primary" block disabled={controls.saving} onClick={() => controls.next()}>
      {label ?? t("onboardingV2Continue")}
    </Button>
  );
}

export function ProofStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  const reason = controls.answers.reason;
  const reasonText = t(reason ? `onboardingV2ProofReason${capitalised(reason)}` : "onboardingV2ProofReasonDefault");
  return (
    <StepLayout title={t("onboardingV2ProofTitle", { reason: reasonText })} message={controls.message} actions={<ContinueButton controls={controls} />}>
      <ProofChart speakingLevel={controls.answers.speakingLevel ?? null} />
    </StepLayout>
  );
}

export function RealisticStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  const goal = controls.answers.learningGoal;
  const goalText = t(goal ? `onboardingV2RealisticGoal${capitalised(goal)}` : "onboardingV2RealisticGoalDefault");
  return (
    <StepLayout
      title={t("onboardingV2RealisticTitle", { goal: goalText })}
      subtitle={t("onboardingV2RealisticBody")}
      message={controls.message}
      actions={<ContinueButton controls={controls} />}
      className="onboarding-realistic"
    >
      <div className="onboarding-emblem" aria-hidden="true">
        <Icon name="flag" size={56} />
      </div>
    </StepLayout>
  );
}

/** The fixed sample: ranks 1 to 3, avatars 3, 2 and 5, the learner second. */
const SAMPLE_ROWS = [
  { rank: 1, nameKey: "onboardingV2MockWinnerName", avatar: "/images/avatars/avatar3.jpg", points: 1670, challenge: true, learner: false },
  { rank: 2, nameKey: "onboardingV2MockYou", avatar: "/images/avatars/avatar2.jpg", points: 699, challenge: false, learner: true },
  { rank: 3, nameKey: "onboardingV2MockThirdName", avatar: "/images/avatars/avatar5.jpg", points: 562, challenge: true, learner: false },
];

export function CompetitionStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  const format = new Intl.NumberFormat(useLanguage().languageCode);
  return (
    <StepLayout
      title={t("onboardingV2CompetitionTitle")}
      subtitle={t("onboardingV2CompetitionBody")}
      message={controls.message}
      actions={<ContinueButton controls={controls} />}
    >
      <ol className="onboarding-leaderboard">
        {SAMPLE_ROWS.map((row) => (
          <li key={row.rank} className={`onboarding-leader${row.learner ? " is-learner" : ""}`}>
            <span className="onboarding-leader-rank">{format.format(row.rank)}</span>
            <img className="onboarding-leader-avatar" src={row.avatar} alt="" width={40} height={40} />
            <span className="onboarding-leader-name">
              {t(row.nameKey)}
              {row.challenge && <span className="onboarding-leader-tag">{t("onboardingV2MockChallenge")}</span>}
            </span>
            <span className="onboarding-leader-points">
              {format.format(row.points)} <small>{t("onboardingV2MockPts")}</small>
            </span>
          </li>
        ))}
      </ol>
    </StepLayout>
  );
}

export function DoneStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  return (
    <StepLayout
      title={t("onboardingV2DoneTitle")}
      subtitle={t("onboardingV2DoneBody")}
      message={controls.message}
      actions={<ContinueButton controls={controls} label={t("onboardingV2Start")} />}
      className="onboarding-done"
    >
      <div className="onboarding-emblem" aria-hidden="true">
        <Icon name="celebration" size={56} />
      </div>
    </StepLayout>
  );
}
