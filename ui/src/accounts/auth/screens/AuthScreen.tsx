// The sign-in screen: "/auth?mode=signIn|create". E-mail and password
// accounts of this machine; Google and Apple (through the learner's browser)
// appear only where a provider is configured. Its fields keep the browser's
// autofill, so password managers work here. One operation runs at a time;
// after a sign-in the route decides where the learner goes.
import { useEffect, useRef, useState, type FormEvent, type InputHTMLAttributes, type ReactNode } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { invoke } from "@/bridge/invoke";
import { useAccount } from "@/app/account/AccountProvider";
import { runAccountOperation, startAccountSync, useAccountSnapshot } from "@/app/account/accountCore";
import { signInWithProvider, type SignInProvider } from "@/app/account/providerSignIn";
import { useStrings } from "@/app/i18n";
import { parseAuthMode, type AuthMode } from "@/app/routing/queryParams";
import { addresses } from "@/app/routing/addresses";
import { keepOnboardingAt } from "@/app/routing/onboardingRecord";
import { Button, Field } from "@/components";
import { authErrorKey, checkEmailForm, providerErrorKey, type EmailOperation } from "../authErrors";
import "../auth.css";

type View = "social" | "email" | "reset";
type AuthInput = Omit<InputHTMLAttributes<HTMLInputElement>, "className" | "value" | "onChange">;

export function AuthScreen() {
  const { t } = useStrings();
  const account = useAccount();
  const snapshot = useAccountSnapshot();
  const navigate = useNavigate();
  const [query, setQuery] = useSearchParams();
  const mode: AuthMode = parseAuthMode(query.get("mode"));
  const providers = snapshot?.providers ?? { password: true, google: false, apple: false };
  const hasSocial = providers.google || providers.apple;

  // Until the learner picks a view, the offered methods decide it, also when
  // they arrive after the first drawing.
  const [chosenView, setView] = useState<View | null>(null);
  const view: View = chosenView === "social" && !hasSocial ? "email" : (chosenView ?? (hasSocial ? "social" : "email"));
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [consent, setConsent] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);

  useEffect(() => startAccountSync(), []);

  // One operation at a time: presses while one runs are ignored.
  async function exclusive(operation: () => Promise<void>) {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    try {
      await operation();
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }

  function switchMode(next: AuthMode) {
    setMessage(null);
    setConfirm("");
    setQuery({ mode: next }, { replace: true });
  }

  async function submitEmail(event: FormEvent) {
    event.preventDefault();
    const address = email.trim();
    const fault = checkEmailForm(mode, address, password, confirm, consent);
    if (fault) {
      setMessage(t(fault));
      return;
    }
    await exclusive(async () => {
      setMessage(null);
      const operation: EmailOperation = mode === "create" ? "signUp" : "signIn";
      try {
        await runAccountOperation(() =>
          mode === "create" ? invoke("auth.createAccount", { email: address, password }) : invoke("auth.signIn", { email: address, password }),
        );
        setPassword("");
        setConfirm("");
      } catch (error) {
        setMessage(t(authErrorKey(operation, error)));
      }
    });
  }

  async function signInSocial(provider: SignInProvider) {
    if (busyRef.current) return;
    if (mode === "create" && !consent) {
      setMessage(t("authErrorEulaRequired"));
      return;
    }
    await exclusive(async () => {
      setMessage(null);
      try {
        await signInWithProvider(provider);
      } catch (error) {
        setMessage(t(providerErrorKey(provider, error)));
      }
    });
  }

  if (account.user) {
    return (
      <AuthFrame title={t("authSigningIn")}>
        <p className="auth-status" role="status">
          {account.loading ? t("authLoadingYourProfile") : t("authSignedInRedirect")}
        </p>
      </AuthFrame>
    );
  }

  if (view === "reset") {
    return (
      <AuthFrame title={t("authResetPassword")} subtitle={t("authEnterYourEmailToReceiveAPassword")}>
        <ResetView
          initialEmail={email}
          available={snapshot?.passwordResetAvailable ?? false}
          exclusive={exclusive}
          busy={busy}
          onBack={() => {
            setMessage(null);
            setView("email");
          }}
        />
      </AuthFrame>
    );
  }

  const title = mode === "create" ? t("authCreateAccountTitle") : t("authSignInTitle");
  const subtitle = mode === "create" ? t("authCreateAccountSubtitle") : t("authSignInSubtitle");

  return (
    <AuthFrame title={title} subtitle={subtitle}>
      {view === "social" ? (
        <div className="auth-actions">
          {providers.google && (
            <Button variant="secondary" block disabled={busy} onClick={() => void signInSocial("google")}>
              {busy ? t("authSigningIn") : mode === "create" ? t("authContinueWithGoogle") : t("authSignInWithGoogle")}
            </Button>
          )}
          {providers.apple && (
            <Button variant="secondary" block disabled={busy} onClick={() => void signInSocial("apple")}>
              {busy ? t("authSigningIn") : mode === "create" ? t("authContinueWithApple") : t("authSignInWithApple")}
            </Button>
          )}
          {mode === "create" && <ConsentBox checked={consent} onChange={setConsent} />}
          <AuthMessage text={message} />
          <Button
            variant="primary"
            block
            icon="mail"
            onClick={() => {
              setMessage(null);
              setView("email");
            }}
            disabled={busy}
          >
            {mode === "create" ? t("authSignUpWithEmail") : t("authSignInWithEmail")}
          </Button>
        </div>
      ) : (
        <form className="auth-form" onSubmit={submitEmail} noValidate data-allow-autofill="true">
          <AuthField label={t("authEmailLabel")} type="email" name="email" autoComplete="email" value={email} onValue={setEmail} data-autofocus />
          <AuthField
            label={t("authPasswordLabel")}
            type={showPassword && mode === "signIn" ? "text" : "password"}
            name="password"
            autoComplete={mode === "create" ? "new-password" : "current-password"}
            value={password}
            onValue={setPassword}
            accessory={
              mode === "signIn" && (
                <button type="button" className="auth-toggle" onClick={() => setShowPassword((shown) => !shown)}>
                  {showPassword ? t("authHidePassword") : t("authShowPassword")}
                </button>
              )
            }
          />
          {mode === "create" && (
            <AuthField label={t("authConfirmPassword")} type="password" name="confirmPassword" autoComplete="new-password" value={confirm} onValue={setConfirm} />
          )}
          {mode === "create" && <ConsentBox checked={consent} onChange={setConsent} />}
          <AuthMessage text={message} />
          <Button type="submit" variant="primary" block disabled={busy}>
            {busy ? t("authSigningIn") : mode === "create" ? t("authSignUpWithEmail") : t("authSignInWithEmail")}
          </Button>
          {mode === "signIn" && (
            <button
              type="button"
              className="auth-link"
              onClick={() => {
                setMessage(null);
                setView("reset");
              }}
            >
              {t("authForgotYourPassword")}
            </button>
          )}
          {hasSocial && (
            <button
              type="button"
              className="auth-link"
              onClick={() => {
                setMessage(null);
                setView("social");
              }}
            >
              {mode === "create" ? t("authContinueWithGoogleOrApple") : t("authSignInWithGoogleOrApple")}
            </button>
          )}
        </form>
      )}
      <div className="auth-footer">
        <button type="button" className="auth-link" onClick={() => switchMode(mode === "create" ? "signIn" : "create")}>
          {mode === "create" ? t("authExistingUserButton") : t("authNoAccountButton")}
        </button>
        <button
          type="button"
          className="auth-link"
          onClick={() => {
            void keepOnboardingAt("landing").finally(() => navigate(addresses.onboarding()));
          }}
        >
          {t("authBackToLanding")}
        </button>
      </div>
    </AuthFrame>
  );
}

function AuthFrame({ title, subtitle, children }: { title: string; subtitle?: string; children: ReactNode }) {
  return (
    <main className="auth-screen">
      <section className="auth-card" aria-labelledby="auth-title">
        <img src="/logo.svg" alt="" width={56} height={56} className="auth-logo" />
        <h1 id="auth-title">{title}</h1>
        {subtitle && <p className="auth-subtitle">{subtitle}</p>}
        {children}
      </section>
    </main>
  );
}

/** A field of these forms: in smaller type, and left to the browser's and password managers' autofill. */
function AuthField({ onValue, ...input }: { label: string; value: string; onValue(value: string): void; accessory?: ReactNode } & AuthInput) {
  return <Field className="auth-field" data-allow-autofill="true" {...input} onChange={(event) => onValue(event.target.value)} />;
}

/** What went wrong with the last attempt, when something did. */
function AuthMessage({ text }: { text: string | null }) {
  return text ? (
    <p className="auth-message" role="alert">
      {text}
    </p>
  ) : null;
}

/** The consent text with its two marked spans turned into links. */
function ConsentBox({ checked, onChange }: { checked: boolean; onChange(checked: boolean): void }) {
  const { t } = useStrings();
  const text = t("authEulaAgreement");
  const parts: ReactNode[] = [];
  const pattern = /<(privacyPolicy|termsOfService)>(.*?)<\/\1>/g;
  let last = 0;
  for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
    parts.push(text.slice(last, match.index));
    const isPrivacy = match[1] === "privacyPolicy";
    parts.push(
      <a key={match.index} href={t(isPrivacy ? "privacyPolicyUrl" : "termsOfServiceUrl")} target="_blank" rel="noreferrer">
        {t(isPrivacy ? "privacyPolicy" : "termsOfService")}
      </a>,
    );
    last = match.index + match[0].length;
  }
  parts.push(text.slice(last));
  return (
    <label className="auth-consent">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      <span>{parts}</span>
    </label>
  );
}

function ResetView({
  initialEmail,
  available,
  exclusive,
  busy,
  onBack,
}: {
  initialEmail: string;
  available: boolean;
  exclusive(operation: () => Promise<void>): Promise<void>;
  busy: boolean;
  onBack(): void;
}) {
  const { t } = useStrings();
  const [email, setEmail] = useState(initialEmail);
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [code, setCode] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [message, setMessage] = useState<string | null>(null);

  if (!available) {
    return (
      <div className="auth-form">
        <p className="auth-message" role="status">
          {t("authResetNotConfigured")}
        </p>
        <Button variant="secondary" block onClick={onBack}>
          {t("authBackToSignIn")}
        </Button>
      </div>
    );
  }

  async function send(event: FormEvent) {
    event.preventDefault();
    const address = email.trim();
    if (!address) {
      setMessage(t("authEnterYourEmailAddress"));
      return;
    }
    if (address.length > 254) {
      setMessage(t("authInvalidEmailAddress"));
      return;
    }
    await exclusive(async () => {
      setMessage(null);
      try {
        await invoke("auth.sendPasswordReset", { email: address });
        setSentTo(address);
      } catch (error) {
        setMessage(t(authErrorKey("reset", error)));
      }
    });
  }

  async function confirmReset(event: FormEvent) {
    event.preventDefault();
    if (newPassword.length < 6) {
      setMessage(t("authPasswordMustBeAtLeast6Characters"));
      return;
    }
    await exclusive(async () => {
      setMessage(null);
      try {
        await runAccountOperation(() => invoke("auth.confirmPasswordReset", { email: sentTo ?? "", code, newPassword }));
      } catch (error) {
        setMessage(t(authErrorKey("confirmReset", error)));
      }
    });
  }

  return (
    <form className="auth-form" onSubmit={sentTo ? confirmReset : send} noValidate data-allow-autofill="true">
      {sentTo ? (
        <>
          <p className="auth-status" role="status">
            {t("authPasswordResetSent", { email: sentTo })}
          </p>
          <AuthField label={t("authResetCodeLabel")} name="resetCode" autoComplete="one-time-code" value={code} onValue={setCode} />
          <AuthField label={t("authNewPasswordLabel")} type="password" name="newPassword" autoComplete="new-password" value={newPassword} onValue={setNewPassword} />
        </>
      ) : (
        <AuthField label={t("authEmailLabel")} type="email" name="email" autoComplete="email" value={email} onValue={setEmail} />
      )}
      <AuthMessage text={message} />
      <Button type="submit" variant="primary" block disabled={busy}>
        {sentTo ? t("authSetNewPassword") : t("authSendResetLink")}
      </Button>
      <button type="button" className="auth-link" onClick={onBack}>
        {t("authBackToSignIn")}
      </button>
    </form>
  );
}
