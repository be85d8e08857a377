// The pace step: the ruler of pace codes from the core, starting at the saved
// pace, else the recommendation for the answers so far, else "6"; the
// no-timeframe link records "none".
import { useEffect, useState } from "react";
import { useStrings } from "@/app/i18n";
import { invoke } from "@/bridge/invoke";
import type { PaceOptions } from "@/bridge/generated/commands";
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
  const { answers } = controls;
  const [pace, setPace] = useState<PaceOptions | null>(null);
  const [failed, setFailed] = useState(false);
  const [value, setValue] = useState<string | null>(null);
  const [noTimeframe, setNoTimeframe] = useState(answers.pace === "none");

  useEffect(() => {
    let current = true;
    invoke("plan.paceOptions", { answers }).then(
      (result) => {
        if (!current) return;
        setPace(result);
        setValue(initialPace(answers.pace, result.recommendedCode, result.options.map((option) => option.code)));
      },
      (error: unknown) => {
        console.error("[Onboarding] Pace options failed:", error);
        if (current) setFailed(true);
      },
    );
    return () => {
      current = false;
    };
    // The options are asked for once, with the answers the step opened with.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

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
