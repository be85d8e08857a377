// The course on screen for a signed-in learner who finished onboarding:
// "/home" lists the six units with their lessons from the catalog, and
// "/lessons/1.0" shows the lesson's title, vocabulary and worksheet items
// read from the curriculum database.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { startLomaru, launchBrowser, openPage, callCommand, screenshotDir as defaultScreenshotDir } from "./harness.mjs";

const screenshotDir = process.env.SCREENSHOT_DIR ?? defaultScreenshotDir;
const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const curriculumDir = join(root, "data", "curriculum");
const units = JSON.parse(readFileSync(join(curriculumDir, "units.json"), "utf8"));
// Source texts are either one text (Thai, the same in every language) or a map by language.
const english = (text) => (typeof text === "string" ? text : text.en);
const lessonSource = (id) => JSON.parse(readFileSync(join(curriculumDir, "lessons", `${id}.json`), "utf8"));
const byCourse = (a, b) => {
  const [ua, la] = a.split(".").map(Number);
  const [ub, lb] = b.split(".").map(Number);
  return ua - ub || la - lb;
};
const lessonIds = readdirSync(join(curriculumDir, "lessons"))
  .filter((file) => file.endsWith(".json"))
  .map((file) => file.slice(0, -".json".length))
  .sort(byCourse);

let lomaru, browser, context, page;
before(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  lomaru = await startLomaru();
  browser = await launchBrowser();
  ({ context, page } = await openPage(browser, lomaru, "/auth?mode=signIn"));
  // A learner who has finished onboarding, made through the commands.
  const account = await callCommand(page, "auth.createAccount", { email: "mali@example.com", password: "khao-niao-mamuang" });
  assert.ok(account.ok, JSON.stringify(account.body));
  const profile = await callCommand(page, "profile.completeOnboarding", { answers: { reason: "living" } });
  assert.ok(profile.ok, JSON.stringify(profile.body));
  const named = await callCommand(page, "profile.update", { changes: { firstName: "Mali", lastName: "Chan" } });
  assert.ok(named.ok, JSON.stringify(named.body));
});
after(async () => {
  await context?.close();
  await browser?.close();
  await lomaru?.stop();
});

test("/home lists the six units and their lessons from the catalog", async () => {
  await page.goto(`${lomaru.origin}/home`);
  const home = page.getByTestId("catalog-preview");
  await home.locator("section").first().waitFor({ timeout: 30000 });
  assert.equal(new URL(page.url()).pathname, "/home");

  const sections = home.locator("section");
  assert.equal(await sections.count(), 6);
  for (const [index, unit] of units.entries()) {
    const section = sections.nth(index);
    assert.equal((await section.locator("h2").textContent()).trim(), `Unit ${unit.id}: ${unit.title.en}`);
    const expected = lessonIds.filter((id) => id.startsWith(`${unit.id}.`));
    const links = section.locator("li a");
    if (expected.length === 0) {
      assert.equal(await links.count(), 0);
      continue;
    }
    assert.deepEqual(
      (await links.allTextContents()).map((text) => text.trim()),
      expected.map((id) => `${id}: ${english(lessonSource(id).title)}`),
    );
    assert.deepEqual(
      await links.evaluateAll((anchors) => anchors.map((a) => a.getAttribute("href"))),
      expected.map((id) => `/lessons/${id}`),
    );
  }
  await page.screenshot({ path: join(screenshotDir, "home-catalog.png"), fullPage: true });
});

test("/lessons/1.0 shows the lesson's title, vocabulary and worksheet items", async () => {
  const source = lessonSource("1.0");
  // Opened from its link on the home screen.
  await page.goto(`${lomaru.origin}/home`);
  await page.getByRole("link", { name: `1.0: ${source.title.en}` }).click();
  await page.waitForURL((url) => url.pathname === "/lessons/1.0", { timeout: 15000 });
  const lesson = page.getByTestId("lesson-preview");
  await lesson.locator("h1").waitFor({ timeout: 30000 });
  assert.equal((await lesson.locator("h1").textContent()).trim(), `1.0: ${source.title.en}`);

  const words = lesson.locator("section").first().locator("li");
  assert.deepEqual(
    (await words.allTextContents()).map((text) => text.trim()),
    source.vocabulary.map((word) => `${word.thai} · ${word.phonetic} · ${english(word.translations)}`),
  );

  const items = lesson.locator(".content-preview-worksheet > li");
  assert.equal(await items.count(), source.worksheet.length);
  for (const [index, item] of source.worksheet.entries()) {
    const heading = english(item.type === "CULTURAL_NOTE" ? item.title : item.prompt);
    assert.equal((await items.nth(index).locator("h3").textContent()).trim(), heading, `worksheet item ${index}`);
  }
  // The exercises show their content: every matching pair and every fill-in answer.
  const text = await lesson.textContent();
  for (const item of source.worksheet) {
    for (const pair of item.pairs ?? []) {
      const shown = `${english(pair.prompt)} — ${english(pair.answer)}`;
      assert.ok(text.includes(shown), shown);
    }
    for (const sentence of item.sentences ?? []) {
      if (sentence.correctAnswer) assert.ok(text.includes(sentence.correctAnswer), sentence.correctAnswer);
    }
  }
  await page.screenshot({ path: join(screenshotDir, "lesson-1.0.png"), fullPage: true });
});
