import { describe, expect, it } from "vitest";
import { SIGNED_OUT_STATE, type AccountState } from "@/app/account/accountState";
import { authDecision, guardDecision, startDecision, welcomeDecision } from "./decisions";

const user = { uid: "abcdefgh1234", email: "learner@example.com", displayName: null, photoURL: null };
const done = { uid: user.uid, hasCompletedOnboardingV2: true };
const unfinished = { uid: user.uid, hasCompletedOnboardingV2: false };

const states: Record<string, AccountState> = {
  loading: { ...SIGNED_OUT_STATE, loading: true },
  loadingWithHint: { ...SIGNED_OUT_STATE, loading: true, authHint: true },
  loadingWithUser: { ...SIGNED_OUT_STATE, loading: true, user },
  signedOut: SIGNED_OUT_STATE,
  signedOutWithHint: { ...SIGNED_OUT_STATE, authHint: true },
  complete: { ...SIGNED_OUT_STATE, user, userProfile: done },
  unfinished: { ...SIGNED_OUT_STATE, user, userProfile: unfinished },
  noProfile: { ...SIGNED_OUT_STATE, user },
  profileError: { ...SIGNED_OUT_STATE, user, profileLoadError: true },
  cachedProfileWithError: { ...SIGNED_OUT_STATE, user, userProfile: done, profileLoadError: true },
  authInitError: { ...SIGNED_OUT_STATE, authInitError: true },
  authInitErrorWhileLoading: { ...SIGNED_OUT_STATE, authInitError: true, loading: true, authHint: true },
};

const to = (path: string) => ({ kind: "redirect", to: path });

describe("start decision for /", () => {
  it.each([
    ["loading", false, to("/onboarding")],
    ["loading", true, { kind: "loading" }],
    ["loadingWithHint", false, { kind: "loading" }],
    ["loadingWithHint", true, { kind: "loading" }],
    ["signedOut", false, to("/onboarding")],
    ["signedOut", true, to("/auth?mode=signIn")],
    ["signedOutWithHint", false, to("/onboarding")],
    ["complete", false, to("/home")],
    ["complete", true, to("/home")],
    ["unfinished", true, to("/onboarding")],
    ["noProfile", true, to("/onboarding")],
    ["profileError", true, to("/onboarding")],
    ["cachedProfileWithError", true, to("/home")],
  ] as const)("%s with has-opened-app %s", (state, hasOpenedApp, expected) => {
    expect(startDecision(states[state], hasOpenedApp)).toEqual(expected);
  });
});

describe("signed-in route guard, in order", () => {
  it.each([
    ["authInitError", { kind: "connectionError" }],
    ["authInitErrorWhileLoading", { kind: "connectionError" }], // the init error comes before loading
    ["loading", { kind: "splash" }],
    ["loadingWithHint", { kind: "splash" }],
    ["loadingWithUser", { kind: "splash" }],
    ["signedOut", to("/auth?mode=signIn")],
    ["signedOutWithHint", to("/auth?mode=signIn")],
    ["noProfile", to("/auth?mode=signIn")],
    ["profileError", { kind: "profileError" }],
    ["unfinished", to("/onboarding")],
    ["complete", { kind: "show" }],
    ["cachedProfileWithError", { kind: "show" }],
  ] as const)("%s", (state, expected) => {
    expect(guardDecision(states[state])).toEqual(expected);
  });
});

describe("/welcome and /auth", () => {
  it.each([
    ["loading", to("/onboarding"), { kind: "show" }],
    ["loadingWithHint", { kind: "splash" }, { kind: "splash" }],
    ["loadingWithUser", { kind: "splash" }, { kind: "splash" }],
    ["signedOut", to("/onboarding"), { kind: "show" }],
    ["complete", to("/home"), to("/home")],
    ["unfinished", to("/onboarding"), to("/onboarding")],
    ["noProfile", to("/onboarding"), { kind: "onboardingAtReason" }],
    ["profileError", to("/onboarding"), to("/home")],
  ] as const)("%s", (state, welcome, auth) => {
    expect(welcomeDecision(states[state])).toEqual(welcome);
    expect(authDecision(states[state])).toEqual(auth);
  });
});
