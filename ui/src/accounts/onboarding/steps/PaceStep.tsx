// The pace step: the ruler of pace codes from the core, starting at the saved
// pace, else the recommendation for the answers so far, else "6"; the
// no-timeframe link records "none".
import { useState } from "react";
import { useStrings } from "@/app/i18n";
import { useCommand } from "@/bridge/useCommand";
import { Button } from "@/components";
import { PaceSelector } from "../pace/PaceSelector";
import { StepLayout } from "./StepLayout";
import type { StepControls } from "./OnboardingStep";

const FALLBACK_PACE = "6";

export function initialPace(saved: string | undefined, recommended: string | null, codes: readonly string[]): string {
  if (saved && saved !== "none" && codes.includes(saved)) return saved;
  if (recommended && codes.includes(recommended)) return recommended;
  return FALLBACK_PACE;
}

export function PaceStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  // The options are asked for once, with the answers the step opened with.
  const [answers] = useState(controls.answers);
  const [value, setValue] = useState<string | null>(null);
  const [noTimeframe, setNoTimeframe] = useState(answers.pace === "none");
  const options = useCommand(
    "plan.paceOptions",
    { answers },
    {
      onSuccess: (result) => setValue(initialPace(answers.pace, result.recommendedCode, result.options.map((option) => option.code))),
      onError: (error) => console.error("[Onboarding] Pace options failed:", error),
    },
  );
  const pace = options.data ?? null;
  const failed = options.error !== null;

  return (
    <StepLayout
      title={t("onboardingV2PaceTitle")}
      subtitle={t("onboardingV2PaceSubtitle")}
      message={failed ? t("statusError") : controls.message}
      actions={
        <Button
          variant="primary"
          block
          disabled={(value === null && !noTimeframe) || controls.saving}
          onClick={() => controls.next({ pace: noTimeframe || value === null ? "none" : value })}
        >
          {t("onboardingV2Continue")}
        </Button>
      }
    >
      {pace && value !== null && (
        <PaceSelector
          options={pace.options}
          recommended={pace.recommendedCode}
          value={value}
          noTimeframe={noTimeframe}
          onChange={setValue}
          onNoTimeframeChange={setNoTimeframe}
        />
      )}
    </StepLayout>
  );
}
