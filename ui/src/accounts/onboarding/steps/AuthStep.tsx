// Saving progress to an account: Google or Apple where configured, or an
// e-mail address and password. An address that already has an account signs
// in with the given password instead. Then the profile is saved.
import { Fragment, useRef, useState, type FormEvent, type ReactNode } from "react";
import { runAccountOperation, useAccountSnapshot } from "@/app/account/accountCore";
import { signInWithProvider } from "@/app/account/providerSignIn";
import { SIGN_IN_CANCELLED_CODE } from "@/app/desktopSignIn";
import { useStrings } from "@/app/i18n";
import { invoke } from "@/bridge/invoke";
import { Button, Field } from "@/components";
import { SAVE_FAILED_KEY } from "../flow/saveFailure";
import { StepLayout } from "./StepLayout";
import type { StepControls } from "./OnboardingStep";

const MIN_PASSWORD_LENGTH = 6;

const errorCode = (error: unknown) =>
  error && typeof error === "object" && typeof (error as { code?: unknown }).code === "string" ? (error as { code: string }).code : "";

/** Creates the e-mail account, or signs in when the address already has one. */
export async function createOrSignIn(email: string, password: string): Promise<void> {
  try {
    await runAccountOperation(() => invoke("auth.createAccount", { email, password }));
  } catch (error) {
    if (!errorCode(error).includes("email-already-in-use")) throw error;
    await runAccountOperation(() => invoke("auth.signIn", { email, password }));
  }
}

/** The terms line with its two placeholders made into links. */
function TermsLine() {
  const { t } = useStrings();
  const links: Record<string, ReactNode> = {
    terms: (
      <a href={t("termsOfServiceUrl")} target="_blank" rel="noreferrer">
        {t("onboardingV2AuthTermsLink")}
      </a>
    ),
    privacy: (
      <a href={t("privacyPolicyUrl")} target="_blank" rel="noreferrer">
        {t("onboardingV2AuthPrivacyLink")}
      </a>
    ),
  };
  const parts = t("onboardingV2AuthTerms").split(/\{(terms|privacy)\}/);
  return (
    <p className="onboarding-terms">
      {parts.map((part, index) => (
        <Fragment key={index}>{index % 2 === 1 ? links[part] : part}</Fragment>
      ))}
    </p>
  );
}

export function AuthStep({ controls }: { controls: StepControls }) {
  const { t } = useStrings();
  const snapshot = useAccountSnapshot();
  const providers = snapshot?.providers ?? { password: true, google: false, apple: false };
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);
  const formReady = email.trim() !== "" && password.length >= MIN_PASSWORD_LENGTH;

  async function withAccount(signIn: () => Promise<void>) {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    controls.setMessage(null);
    try {
      try {
        await signIn();
      } catch (error) {
        if (errorCode(error) === SIGN_IN_CANCELLED_CODE) controls.setMessage(t("authErrorCancelled"));
        else {
          console.error("[Onboarding] Account creation failed:", error);
          controls.setMessage(t(SAVE_FAILED_KEY));
        }
        return;
      }
      await controls.saveProfile(controls.answers);
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }

  function submit(event: FormEvent) {
    event.preventDefault();
    if (!formReady) return;
    // An account already signed in is used as it is.
    void withAccount(() => (controls.signedIn ? Promise.resolve() : createOrSignIn(email.trim(), password)));
  }

  const working = busy || controls.saving;
  return (
    <StepLayout title={t("onboardingV2AuthTitle")} message={controls.message} className="onboarding-auth">
      {(providers.google || providers.apple) && (
        <div className="onboarding-auth-providers">
          {providers.apple && (
            <Button variant="secondary" block disabled={working} onClick={() => void withAccount(() => signInWithProvider("apple"))}>
              {t("onboardingV2AuthApple")}
            </Button>
          )}
          {providers.google && (
            <Button variant="secondary" block disabled={working} onClick={() => void withAccount(() => signInWithProvider("google"))}>
              {t("onboardingV2AuthGoogle")}
            </Button>
          )}
          <p className="onboarding-auth-or">{t("onboardingV2AuthEmail")}</p>
        </div>
      )}
      <form className="onboarding-auth-form" onSubmit={submit} noValidate data-allow-autofill="true">
        <Field
          hideLabel
          label={t("onboardingV2AuthEmailPlaceholder")}
          placeholder={t("onboardingV2AuthEmailPlaceholder")}
          data-allow-autofill="true"
          type="email"
          name="email"
          autoComplete="email"
          value={email}
          onChange={(event) => setEmail(event.target.value)}
        />
        <Field
          hideLabel
          label={t("onboardingV2AuthPasswordPlaceholder")}
          placeholder={t("onboardingV2AuthPasswordPlaceholder")}
          data-allow-autofill="true"
          type="password"
          name="password"
          autoComplete="new-password"
          value={password}
          onChange={(event) => setPassword(event.target.value)}
        />
        <Button type="submit" variant="primary" block disabled={!formReady || working}>
          {working ? t("onboardingV2AuthSaving") : t("onboardingV2AuthEmailCta")}
        </Button>
      </form>
      <TermsLine />
    </StepLayout>
  );
}
