import { describe, expect, it } from "vitest";
import { nextStep, previousStep, progressShare, resumeFrom, visibleSteps, type OnboardingAnswers } from "./onboardingFlow";

describe("onboarding steps", () => {
  it("asks about writing only for readers at none or beginner, and the progress bar follows", () => {
    const beginner: OnboardingAnswers = { readingLevel: "beginner" };
    const intermediate: OnboardingAnswers = { readingLevel: "intermediate" };
    expect(visibleSteps(beginner)).toContain("writing-interest");
    expect(visibleSteps(intermediate)).not.toContain("writing-interest");
    expect(visibleSteps(intermediate)).toHaveLength(16);

    expect(nextStep("reading", beginner)).toBe("writing-interest");
    expect(nextStep("reading", intermediate)).toBe("proof");
    expect(previousStep("proof", intermediate, false)).toBe("reading");
    expect(previousStep("proof", beginner, false)).toBe("writing-interest");

    // "proof" is the 7th of 17 visible steps, then the 6th of 16.
    expect(progressShare("proof", beginner)).toBeCloseTo(7 / 17);
    expect(progressShare("proof", intermediate)).toBeCloseTo(6 / 16);
    expect(progressShare("splash", intermediate)).toBe(1 / 16);
    expect(progressShare("splash", { readingLevel: "none" })).toBe(0.06);
  });

  it.each([
    // step, signed in, previous
    ["completed-plan", false, "done"], // the building animation is never returned to
    ["landing", false, null], // the splash before it is transient
    ["reason", false, "landing"],
    ["auth", true, "notifications"],
  ] as const)("Back from %s (signed in: %s) goes to %s", (step, signedIn, previous) => {
    expect(previousStep(step, {}, signedIn)).toBe(previous);
  });

  it("ends after the last step", () => {
    expect(nextStep("auth", {})).toBeNull();
  });
});

describe("resuming", () => {
  it("starts at the saved step with the saved answers", () => {
    expect(resumeFrom({ stepId: "goal", data: { reason: "living", speakingLevel: "expert" }, savedAt: 1 })).toEqual({
      stepId: "goal",
      answers: { reason: "living", speakingLevel: "expert" },
    });
  });

  it("replaces a step hidden by the answers, an unknown step or a broken record by the first step", () => {
    expect(resumeFrom({ stepId: "writing-interest", data: { readingLevel: "expert" } }).stepId).toBe("splash");
    expect(resumeFrom({ stepId: "nowhere", data: {} }).stepId).toBe("splash");
    expect(resumeFrom("garbage")).toEqual({ stepId: "splash", answers: {} });
  });

  it("drops answers outside their sets", () => {
    expect(resumeFrom({ stepId: "goal", data: { reason: "boredom", speakingLevel: 3, learnerContext: "Chiang Mai" } }).answers).toEqual({
      learnerContext: "Chiang Mai",
    });
  });
});
