// The onboarding flow as pure functions of the answers: which steps show, where
// Next and Back go, how full the progress bar is, what the saved record holds
// and what the finished answers put on the profile.

export const STEP_IDS = [
  "splash",
  "landing",
  "reason",
  "speaking",
  "reading",
  "writing-interest",
  "proof",
  "goal",
  "pace",
  "realistic",
  "competition",
  "context",
  "done",
  "building",
  "completed-plan",
  "notifications",
  "auth",
] as const;
export type StepId = (typeof STEP_IDS)[number];

export const REASONS = ["living", "dating", "visiting", "media", "other"] as const;
export const LEVELS = ["none", "beginner", "intermediate", "expert"] as const;
export const WRITING_INTERESTS = ["skip", "invested"] as const;
export const GOALS = ["survival", "personal", "fluent", "expert"] as const;

export type Reason = (typeof REASONS)[number];
export type Level = (typeof LEVELS)[number];
export type WritingInterest = (typeof WRITING_INTERESTS)[number];
export type Goal = (typeof GOALS)[number];

export interface OnboardingAnswers {
  reason?: Reason;
  speakingLevel?: Level;
  readingLevel?: Level;
  writingInterest?: WritingInterest;
  learningGoal?: Goal;
  /** A pace code, or "none" for no timeframe. */
  pace?: string;
  learnerContext?: string;
  notificationsEnabled?: boolean;
}

/** The local record "lomaru-onboarding-v2". */
export interface OnboardingRecord {
  stepId: StepId;
  data: OnboardingAnswers;
  savedAt: number;
}

/** Steps never returned to by Back. */
const TRANSIENT: ReadonlySet<StepId> = new Set<StepId>(["splash", "building"]);

function stepShows(step: StepId, answers: OnboardingAnswers): boolean {
  if (step === "writing-interest") return answers.readingLevel === "none" || answers.readingLevel === "beginner";
  return true;
}

export function isStepId(value: unknown): value is StepId {
  return typeof value === "string" && (STEP_IDS as readonly string[]).includes(value);
}

export function visibleSteps(answers: OnboardingAnswers): StepId[] {
  return STEP_IDS.filter((step) => stepShows(step, answers));
}

/** The share of the progress bar filled at a step: at least 0.06. */
export function progressShare(step: StepId, answers: OnboardingAnswers): number {
  const steps = visibleSteps(answers);
  const position = steps.indexOf(step);
  return Math.max(0.06, (position + 1) / steps.length);
}

/** The header (Back, progress) shows on every step but the first two. */
export function showsHeader(step: StepId): boolean {
  return step !== "splash" && step !== "landing";
}

export function nextStep(step: StepId, answers: OnboardingAnswers): StepId | null {
  const steps = visibleSteps(answers);
  const position = steps.indexOf(step);
  return position >= 0 && position + 1 < steps.length ? steps[position + 1] : null;
}

/** Back: the previous visible step that is not transient (nor "auth" while signed in), never before the first. */
export function previousStep(step: StepId, answers: OnboardingAnswers, signedIn: boolean): StepId | null {
  const steps = visibleSteps(answers);
  for (let position = steps.indexOf(step) - 1; position >= 0; position--) {
    const candidate = steps[position];
    if (TRANSIENT.has(candidate) || (signedIn && candidate === "auth")) continue;
    return candidate;
  }
  return null;
}

function pick<T extends string>(value: unknown, allowed: readonly T[]): T | undefined {
  return typeof value === "string" && (allowed as readonly string[]).includes(value) ? (value as T) : undefined;
}

/** The answers from stored data: unknown or malformed fields are dropped. */
export function sanitizeAnswers(data: unknown): OnboardingAnswers {
  if (!data || typeof data !== "object") return {};
  const raw = data as Record<string, unknown>;
  const answers: OnboardingAnswers = {
    reason: pick(raw.reason, REASONS),
    speakingLevel: pick(raw.speakingLevel, LEVELS),
    readingLevel: pick(raw.readingLevel, LEVELS),
    writingInterest: pick(raw.writingInterest, WRITING_INTERESTS),
    learningGoal: pick(raw.learningGoal, GOALS),
    pace: typeof raw.pace === "string" && raw.pace.length <= 16 ? raw.pace : undefined,
    learnerContext: typeof raw.learnerContext === "string" ? raw.learnerContext : undefined,
    notificationsEnabled: typeof raw.notificationsEnabled === "boolean" ? raw.notificationsEnabled : undefined,
  };
  for (const key of Object.keys(answers) as (keyof OnboardingAnswers)[]) if (answers[key] === undefined) delete answers[key];
  return answers;
}

/** Where the flow starts: the saved step with its answers, else "splash"; a step hidden by the answers gives the first visible one. */
export function resumeFrom(saved: unknown): { stepId: StepId; answers: OnboardingAnswers } {
  const record = saved && typeof saved === "object" ? (saved as Record<string, unknown>) : {};
  const answers = sanitizeAnswers(record.data);
  const steps = visibleSteps(answers);
  const stepId = isStepId(record.stepId) && steps.includes(record.stepId) ? record.stepId : steps[0];
  return { stepId, answers };
}

/** Merges a step's answer into the answers (a choice made again replaces the old one). */
export function withAnswer(answers: OnboardingAnswers, answer: Partial<OnboardingAnswers> | undefined): OnboardingAnswers {
  return answer ? { ...answers, ...answer } : answers;
}

