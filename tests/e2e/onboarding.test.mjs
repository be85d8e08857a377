// Onboarding end to end: a new learner answers every step, creates an account
// and lands on /home with the answers and the plan on the profile; a restart
// in the middle resumes at the same step with the answers kept, and an address
// that already has an account signs in with the given password instead.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { startLomaru, launchBrowser, openPage, screenshotDir, callCommand } from "./harness.mjs";

const root = new URL("../..", import.meta.url).pathname;
const en = JSON.parse(readFileSync(join(root, "data/strings/en.json"), "utf8"));
const text = (key) => en.onboarding[key] ?? en.core[key];

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(screenshotDir, { recursive: true });
});
after(async () => {
  await browser?.close();
});

const atStep = (page, step) => page.locator(`.onboarding[data-step="${step}"]`).waitFor({ timeout: 15000 });

async function choose(page, step, value) {
  await atStep(page, step);
  await page.locator("label.onboarding-choice", { has: page.locator(`input[value="${value}"]`) }).click();
  await page.getByRole("button", { name: text("onboardingV2Continue"), exact: true }).click();
}

async function pressContinue(page, step, key = "onboardingV2Continue") {
  await atStep(page, step);
  await page.getByRole("button", { name: text(key), exact: true }).click();
}

async function snap(page, name) {
  // Let the step's entrance finish first.
  await page.locator(".onboarding-step").evaluate((step) => Promise.all(step.getAnimations().map((animation) => animation.finished)));
  await page.screenshot({ path: join(screenshotDir, `onboarding-${name}.png`) });
}

/** From the done step to the account step: the building animation, the plan and reminders. */
async function throughThePlan(page, { remind }) {
  await pressContinue(page, "done", "onboardingV2Start");
  await atStep(page, "building");
  await atStep(page, "completed-plan");
  await page.locator(".onboarding-plan-task").first().waitFor();
  await snap(page, "completed-plan");
  await pressContinue(page, "completed-plan");
  await atStep(page, "notifications");
  await snap(page, "notifications");
  await pressContinue(page, "notifications", remind ? "onboardingV2Continue" : "onboardingV2Skip");
  await atStep(page, "auth");
}

async function createAccountOnAuthStep(page, email, password) {
  await page.locator('.onboarding-auth-form input[name="email"]').fill(email);
  await page.locator('.onboarding-auth-form input[name="password"]').fill(password);
  await page.getByRole("button", { name: text("onboardingV2AuthEmailCta"), exact: true }).click();
  await page.waitForURL("**/home", { timeout: 20000 });
}

test("a new learner answers every step, creates an account and lands on /home with the answers saved", async () => {
  const lomaru = await startLomaru();
  try {
    const { context, page } = await openPage(browser, lomaru, "/");
    await context.grantPermissions(["notifications"], { origin: lomaru.origin });

    await atStep(page, "landing");
    await snap(page, "landing");
    await page.getByRole("button", { name: text("onboardingV2GetStarted") }).click();

    await choose(page, "reason", "living");
    await choose(page, "speaking", "beginner");
    await choose(page, "reading", "none");
    await choose(page, "writing-interest", "invested");
    await atStep(page, "proof");
    await page.locator(".onboarding svg").first().waitFor();
    await snap(page, "proof");
    await pressContinue(page, "proof");
    await choose(page, "goal", "fluent");

    // fluent 8 − 0.5 − 0 + 1 = 8.5, × 1.1 for living = 9.35 months: the ruler starts at "9".
    await atStep(page, "pace");
    await page.locator('.onboarding input[type="range"]').waitFor();
    await snap(page, "pace");
    await pressContinue(page, "pace");
    await pressContinue(page, "realistic");
    await atStep(page, "competition");
    await snap(page, "competition");
    await pressContinue(page, "competition");
    await atStep(page, "context");
    await page.locator("textarea.onboarding-context").fill("I live in Chiang Mai and want to talk with my neighbours.");
    await pressContinue(page, "context");
    await throughThePlan(page, { remind: true });
    await snap(page, "auth");

    await createAccountOnAuthStep(page, "nok.learner@example.com", "khao-niao-mamuang");
    const { body: state } = await callCommand(page, "auth.state");
    const profile = state.userProfile;
    assert.equal(profile.hasCompletedOnboardingV2, true);
    assert.deepEqual(profile.onboardingChoices, {
      reason: "living",
      speakingLevel: "beginner",
      readingLevel: "none",
      writingInterest: "invested",
      learningGoal: "fluent",
      pace: "9",
    });
    assert.equal(profile.learnerPersonalContext, "I live in Chiang Mai and want to talk with my neighbours.");
    assert.equal(profile.notificationsEnabled, true);
    assert.equal(profile.notificationPermissionStatus, "prompt");
    assert.equal(profile.readingLevel, "beginner");
    assert.equal(typeof profile.onboardingPlan.dailyMinutes, "number");
    assert.ok(profile.onboardingPlan.previewTasks.length > 0);
    // The saved onboarding state is gone once the profile exists.
    assert.equal((await callCommand(page, "settings.readRecord", { key: "lomaru-onboarding-v2" })).body, null);
    await context.close();
  } finally {
    await lomaru.stop();
  }
});

test("a restart resumes at the same step; an address with an account signs in instead", async () => {
  let lomaru = await startLomaru();
  const dataDir = lomaru.dataDir;
  try {
    let { context, page } = await openPage(browser, lomaru, "/onboarding", { viewport: { width: 390, height: 700 } });
    await page.getByRole("button", { name: text("onboardingV2GetStarted") }).click();
    await choose(page, "reason", "dating");
    await choose(page, "speaking", "expert");
    await atStep(page, "reading");
    await snap(page, "reading-narrow");
    await context.close();
    await lomaru.stop({ keepData: true });

    lomaru = await startLomaru({ dataDir });
    ({ context, page } = await openPage(browser, lomaru, "/onboarding", { viewport: { width: 390, height: 700 } }));
    await atStep(page, "reading");
    await page.getByRole("button", { name: text("onboardingV2Back") }).click();
    await atStep(page, "speaking");
    assert.equal(await page.locator('input[value="expert"]').isChecked(), true);
    await page.getByRole("button", { name: text("onboardingV2Continue"), exact: true }).click();

    // Reading "intermediate" hides the writing question: proof follows, and Back returns to reading.
    await choose(page, "reading", "intermediate");
    await atStep(page, "proof");
    const share = Number(await page.getByRole("progressbar").getAttribute("aria-valuenow"));
    assert.equal(share, Math.round((6 / 16) * 100));
    await page.getByRole("button", { name: text("onboardingV2Back") }).click();
    await atStep(page, "reading");
    await page.getByRole("button", { name: text("onboardingV2Continue"), exact: true }).click();
    await pressContinue(page, "proof");
    await choose(page, "goal", "survival");

    // Someone made an account with this address earlier, then signed out.
    const { body: existing } = await callCommand(page, "auth.createAccount", { email: "lek@example.com", password: "tom-yum-goong" });
    await callCommand(page, "auth.signOut");

    await atStep(page, "pace");
    await page.getByRole("button", { name: text("onboardingV2PaceNoTimeframe") }).click();
    await pressContinue(page, "pace");
    await pressContinue(page, "realistic");
    await pressContinue(page, "competition");
    await pressContinue(page, "context", "onboardingV2Skip");
    await throughThePlan(page, { remind: false });
    await createAccountOnAuthStep(page, "lek@example.com", "tom-yum-goong");

    const { body: state } = await callCommand(page, "auth.state");
    assert.equal(state.user.uid, existing.uid);
    assert.equal(state.user.email, "lek@example.com");
    assert.deepEqual(state.userProfile.onboardingChoices, {
      reason: "dating",
      speakingLevel: "expert",
      readingLevel: "intermediate",
      writingInterest: null,
      learningGoal: "survival",
      pace: "none",
    });
    assert.equal(state.userProfile.notificationsEnabled, false);
    assert.equal(state.userProfile.learnerPersonalContext, undefined);
    await context.close();
  } finally {
    await lomaru.stop();
  }
});

test("a signed-in account saves its profile at the step before the account step and skips it", async () => {
  const lomaru = await startLomaru();
  try {
    const { context, page } = await openPage(browser, lomaru, "/onboarding");
    await atStep(page, "landing");
    await callCommand(page, "auth.createAccount", { email: "dao@example.com", password: "som-tam-thai" });
    const answers = { reason: "media", speakingLevel: "intermediate", readingLevel: "expert", learningGoal: "personal", pace: "1.5y" };
    await callCommand(page, "settings.writeRecord", {
      key: "lomaru-onboarding-v2",
      value: { stepId: "notifications", data: answers, savedAt: Date.now() },
    });
    await page.goto(`${lomaru.origin}/onboarding`);
    await pressContinue(page, "notifications", "onboardingV2Skip");
    await page.waitForURL("**/home", { timeout: 20000 });
    const { body: state } = await callCommand(page, "auth.state");
    assert.equal(state.user.email, "dao@example.com");
    assert.equal(state.userProfile.hasCompletedOnboardingV2, true);
    assert.equal(state.userProfile.onboardingChoices.pace, "1.5y");
    await context.close();
  } finally {
    await lomaru.stop();
  }
});
