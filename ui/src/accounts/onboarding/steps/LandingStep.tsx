// The first two steps: the start picture for one frame, then the landing with
// the language picker, Get started and (when no one is signed in) Sign in.
import { useEffect } from "react";
import { useNavigate } from "react-router";
import { LanguagePicker, useStrings } from "@/app/i18n";
import { addresses } from "@/app/routing/addresses";
import { SplashScreen } from "@/app/screens/SplashScreen";
import { Button } from "@/components";
import { LandingPicture } from "../pictures/LandingPicture";
import type { StepControls } from "./OnboardingStep";

export function SplashStep({ controls }: { controls: StepControls }) {
  const { next } = controls;
  useEffect(() => {
    const frame = requestAnimationFrame(() => next());
    return () => cancelAnimationFrame(frame);
  }, [next]);
  return <SplashScreen />;
}

export function LandingStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  const navigate = useNavigate();
  return (
    <section className="onboarding-step onboarding-landing">
      <div className="onboarding-landing-language">
        <LanguagePicker label={t("onboardingV2Language")} />
      </div>
      <div className="onboarding-landing-picture">
        <LandingPicture />
      </div>
      <h1 className="onboarding-title onboarding-hero" tabIndex={-1}>
        {t("onboardingV2HeroTitle")}
      </h1>
      <div className="onboarding-actions">
        <Button variant="primary" block onClick={() => controls.next()} data-autofocus>
          {t("onboardingV2GetStarted")}
        </Button>
        {!controls.signedIn && (
          <Button variant="ghost" block onClick={() => navigate(addresses.auth("signIn"))}>
            {t("onboardingV2SignIn")}
          </Button>
        )}
      </div>
    </section>
  );
}
