// Which screen a learner may see, as pure functions of the account state.
// Every redirect replaces the current address.
import type { AccountState } from "@/app/account/accountState";
import { addresses } from "./addresses";

export type Decision =
  | { kind: "redirect"; to: string }
  /** background only, while a screen or the account state loads */
  | { kind: "loading" }
  /** the start splash (logo on the background) */
  | { kind: "splash" }
  | { kind: "show" };

export type GuardDecision =
  | Decision
  | { kind: "connectionError" }
  | { kind: "profileError" };

export type AuthDecision = Decision | { kind: "onboardingAtReason" };

const redirect = (to: string): Decision => ({ kind: "redirect", to });

/** With a signed-in account: onboarding until the profile says it is complete, then home. */
export function homeDecision(state: AccountState): Decision {
  return state.userProfile?.hasCompletedOnboardingV2 === true ? redirect(addresses.home()) : redirect(addresses.onboarding());
}

/** "/": wait only when someone is expected to be signed in. */
export function startDecision(state: AccountState, hasOpenedApp: boolean): Decision {
  if (state.loading) return hasOpenedApp || state.authHint ? { kind: "loading" } : redirect(addresses.onboarding());
  if (state.user) return homeDecision(state);
  return hasOpenedApp ? redirect(addresses.auth("signIn")) : redirect(addresses.onboarding());
}

export function welcomeDecision(state: AccountState): Decision {
  if (state.loading) return state.authHint || state.user ? { kind: "splash" } : redirect(addresses.onboarding());
  if (state.user) return homeDecision(state);
  return redirect(addresses.onboarding());
}

export function authDecision(state: AccountState): AuthDecision {
  if (state.loading && (state.authHint || state.user)) return { kind: "splash" };
  if (state.user && state.userProfile) return homeDecision(state);
  if (state.user && state.profileLoadError) return redirect(addresses.home());
  if (state.user) return { kind: "onboardingAtReason" };
  return { kind: "show" };
}

/** The signed-in route guard, in its order. */
export function guardDecision(state: AccountState): GuardDecision {
  if (state.authInitError) return { kind: "connectionError" };
  if (state.loading) return { kind: "splash" };
  if (!state.user) return redirect(addresses.auth("signIn"));
  if (!state.userProfile) return state.profileLoadError ? { kind: "profileError" } : redirect(addresses.auth("signIn"));
  if (state.userProfile.hasCompletedOnboardingV2 !== true) return redirect(addresses.onboarding());
  return { kind: "show" };
}
