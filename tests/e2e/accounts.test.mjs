// Accounts end to end: create an e-mail account on the sign-in screen, sign
// out and in again, the wrong-password message, bad input refused with a
// clear message, a restart that is still signed in and shows the profile at
// once, and deletion that leaves nothing of the account in the data folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { startLomaru, launchBrowser, openPage, screenshotDir as defaultScreenshotDir, callCommand } from "./harness.mjs";

const screenshotDir = process.env.SCREENSHOT_DIR ?? defaultScreenshotDir;
const EMAIL = "ana.silva@example.com";
const PASSWORD = "mango-sticky-rice";

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(screenshotDir, { recursive: true });
});
after(async () => {
  await browser?.close();
});

// Calls a command from inside the page (the page holds the session cookie).
function command(page, name, args = {}) {
  return callCommand(page, name, args);
}

async function fillEmailForm(page, { email, password, confirm }) {
  await page.fill('input[name="email"]', email);
  await page.fill('input[name="password"]', password);
  if (confirm !== undefined) await page.fill('input[name="confirmPassword"]', confirm);
}

async function alertText(page) {
  const alert = page.locator(".auth-message[role=alert]");
  await alert.waitFor({ timeout: 10000 });
  return (await alert.textContent()).trim();
}

function filesUnder(dir) {
  const found = [];
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) found.push(path, ...filesUnder(path));
    else found.push(path);
  }
  return found;
}

test("an e-mail account from creation to deletion", async () => {
  const lomaru = await startLomaru();
  let restarted;
  try {
    let { context, page } = await openPage(browser, lomaru, "/auth?mode=create");
    await page.locator('input[name="confirmPassword"]').waitFor({ timeout: 30000 });

    // Create: the checks of the form come first, then the account.
    await fillEmailForm(page, { email: EMAIL, password: PASSWORD, confirm: PASSWORD });
    await page.click('button[type="submit"]');
    assert.equal(await alertText(page), "Please agree to the Terms of Service and Privacy Policy to continue.");
    await page.check(".auth-consent input");
    await page.screenshot({ path: join(screenshotDir, "auth-create.png") });
    await page.click('button[type="submit"]');
    await page.waitForURL((url) => url.pathname !== "/auth", { timeout: 15000 });

    let state = (await command(page, "auth.state")).body;
    assert.equal(state.user.email, EMAIL);
    assert.equal(state.userProfile, null); // onboarding comes next
    const uid = state.user.uid;

    const created = await command(page, "profile.completeOnboarding", {
      answers: { reason: "living", speakingLevel: "beginner", learningGoal: "fluent", pace: "9" },
    });
    assert.ok(created.ok, JSON.stringify(created.body));
    assert.equal(created.body.totalPoints, 10);
    assert.equal(created.body.onboardingPlan.target, "fluent");
    const named = await command(page, "profile.update", { changes: { firstName: "Ana", lastName: "Silva" } });
    assert.ok(named.ok, JSON.stringify(named.body));

    // No command lets the page set what other parts of the program own.
    const owned = {
      totalPoints: 999999,
      weeklyPoints: { "2026-50": 999999 },
      testScores: { "1.0": 100 },
      testRetakes: { "1.0": true },
      reviewSchedule: { "น้ำ": { lessonId: "1.0", streak: 9, dueAt: 0 } },
      currentStreak: 365,
    };
    const before = (await command(page, "auth.state")).body.userProfile;
    for (const [field, value] of Object.entries(owned)) {
      for (const [name, args] of [
        ["profile.update", { changes: { [field]: value } }],
        ["profile.update", { changes: { firstName: "Ana", [field]: value } }],
        ["profile.completeOnboarding", { answers: { reason: "living", [field]: value } }],
      ]) {
        const refused = await command(page, name, args);
        assert.equal(refused.status, 400, `${name} with ${field}: ${JSON.stringify(refused.body)}`);
        assert.match(refused.body.message, new RegExp(field));
      }
    }
    const after = (await command(page, "auth.state")).body.userProfile;
    for (const field of Object.keys(owned)) assert.deepEqual(after[field], before[field], field);
    assert.equal(after.firstName, "Ana");

    // Bad input changes nothing and says why.
    const longName = await command(page, "profile.update", { changes: { firstName: "A".repeat(200) } });
    assert.equal(longName.ok, false);
    assert.match(longName.body.message, /first name is longer than 80 characters/);
    const notPicture = await command(page, "profile.uploadAvatar", {
      fileName: "notes.txt",
      mediaType: "text/plain",
      dataBase64: Buffer.from("just some text").toString("base64"),
    });
    assert.equal(notPicture.ok, false);
    assert.match(notPicture.body.message, /not a picture/);
    const png = readFileSync(new URL("../../ui/public/images/avatars/avatar1.png", import.meta.url));
    const photo = await command(page, "profile.uploadAvatar", {
      fileName: "me.png",
      mediaType: "image/png",
      dataBase64: png.toString("base64"),
    });
    assert.ok(photo.ok, JSON.stringify(photo.body));
    state = (await command(page, "auth.state")).body;
    assert.equal(state.userProfile.firstName, "Ana");
    assert.match(state.userProfile.customPhotoURL, new RegExp(`^/api/blob/profile-photos/${uid}/avatar\\.png`));

    // Sign out, then the wrong password and the right one on the sign-in screen.
    await command(page, "auth.signOut");
    await page.goto(`${lomaru.origin}/auth?mode=signIn`);
    await page.locator('input[name="email"]').waitFor({ timeout: 15000 });
    await fillEmailForm(page, { email: "ana@", password: PASSWORD });
    await page.click('button[type="submit"]');
    assert.equal(await alertText(page), "Invalid email address.");
    await fillEmailForm(page, { email: `${"a".repeat(300)}@example.com`, password: PASSWORD });
    await page.click('button[type="submit"]');
    assert.equal(await alertText(page), "Invalid email address.");
    await fillEmailForm(page, { email: "nobody@example.com", password: PASSWORD });
    await page.click('button[type="submit"]');
    assert.equal(await alertText(page), "No account found with this email.");
    await fillEmailForm(page, { email: EMAIL, password: "not-my-password" });
    await page.click('button[type="submit"]');
    assert.equal(await alertText(page), "Invalid password. If you signed up with Google or Apple, use that button instead.");
    await page.screenshot({ path: join(screenshotDir, "auth-wrong-password.png") });

    // Password reset without a mail transport says so plainly.
    await page.click("text=Forgot your password?");
    await page.locator(".auth-message[role=status]").waitFor({ timeout: 5000 });
    assert.match(await page.locator(".auth-message[role=status]").textContent(), /not set up on this computer/);
    await page.click("text=Back to sign in");

    await fillEmailForm(page, { email: EMAIL, password: PASSWORD });
    await page.click('button[type="submit"]');
    await page.waitForURL((url) => url.pathname === "/home", { timeout: 15000 });
    await context.close();

    // A restart keeps the sign-in; the profile is there from the first answer.
    await lomaru.stop({ keepData: true });
    restarted = await startLomaru({ dataDir: lomaru.dataDir });
    ({ context, page } = await openPage(browser, restarted, "/"));
    await page.waitForURL((url) => url.pathname === "/home", { timeout: 15000 });
    state = (await command(page, "auth.state")).body;
    assert.equal(state.user.uid, uid);
    assert.equal(state.userProfile.firstName, "Ana");
    assert.equal(state.profileView.firstName, "Ana");

    // Deletion removes the account, its documents and its photo.
    const deleted = await command(page, "auth.deleteAccount");
    assert.ok(deleted.ok, JSON.stringify(deleted.body));
    assert.ok(deleted.body.firestoreTargets.includes(`users/${uid}`));
    assert.ok(deleted.body.firestoreTargets.includes(`public_profiles/${uid}`));
    assert.deepEqual(deleted.body.storagePrefixes, [`profile-photos/${uid}/`]);
    state = (await command(page, "auth.state")).body;
    assert.equal(state.user, null);
    await context.close();
    await restarted.stop({ keepData: true });

    const left = filesUnder(lomaru.dataDir).filter((path) => path.includes(uid));
    assert.deepEqual(left, [], "no file or folder is named by the account");
    assert.equal(existsSync(join(lomaru.dataDir, "session")), false);
    const documents = execFileSync("sqlite3", [join(lomaru.dataDir, "documents.sqlite3"), `SELECT count(*) FROM documents WHERE path LIKE '%${uid}%' OR data LIKE '%${uid}%'`], { encoding: "utf8" });
    assert.equal(documents.trim(), "0");
    const accounts = execFileSync("sqlite3", [join(lomaru.dataDir, "accounts.sqlite3"), "SELECT count(*) FROM accounts"], { encoding: "utf8" });
    assert.equal(accounts.trim(), "0");
    const cache = execFileSync("sqlite3", [join(lomaru.dataDir, "settings.sqlite3"), `SELECT count(*) FROM settings WHERE key LIKE '%${uid}%'`], { encoding: "utf8" });
    assert.equal(cache.trim(), "0");
  } finally {
    await restarted?.stop({ keepData: true });
    await lomaru.stop();
  }
});
