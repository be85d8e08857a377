// The learner's own words about his life with Thai; Skip records an empty text.
import { useId, useState } from "react";
import { useStrings } from "@/app/i18n";
import { Button } from "@/components";
import { StepLayout } from "./StepLayout";
import type { StepControls } from "./OnboardingStep";

/** The profile keeps at most this many characters of the story. */
const MAX_CONTEXT_LENGTH = 4000;

export function ContextStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  const [text, setText] = useState(controls.answers.learnerContext ?? "");
  const id = useId();
  return (
    <StepLayout
      title={<label htmlFor={id}>{t("onboardingV2ContextTitle")}</label>}
      subtitle={t("onboardingV2ContextBody")}
      message={controls.message}
      actions={
        <>
          <Button variant="primary" block disabled={controls.saving} onClick={() => controls.next({ learnerContext: text })}>
            {t("onboardingV2Continue")}
          </Button>
          <Button variant="ghost" block disabled={controls.saving} onClick={() => controls.next({ learnerContext: "" })}>
            {t("onboardingV2Skip")}
          </Button>
        </>
      }
    >
      <textarea
        id={id}
        className="onboarding-context"
        rows={6}
        maxLength={MAX_CONTEXT_LENGTH}
        placeholder={t("onboardingV2ContextPlaceholder")}
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
    </StepLayout>
  );
}
