// Course content end to end, through the real program: the compiled catalog
// lists the lessons without opening a database, a lesson loads its vocabulary
// from the embedded curriculum database (kept verified in the data folder),
// and the curriculum follows the selected interface language.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { startLomaru, launchBrowser, openPage, callCommand } from "./harness.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const lessonsDir = join(root, "data", "curriculum", "lessons");
const sourceIds = readdirSync(lessonsDir)
  .filter((file) => file.endsWith(".json"))
  .map((file) => file.slice(0, -".json".length));
const lessonSource = (id) => JSON.parse(readFileSync(join(lessonsDir, `${id}.json`), "utf8"));

let lomaru, browser, context, page;
before(async () => {
  lomaru = await startLomaru();
  browser = await launchBrowser();
  ({ context, page } = await openPage(browser, lomaru, "/"));
});
after(async () => {
  await context?.close();
  await browser?.close();
  await lomaru?.stop();
});

function call(name, args = {}) {
  return callCommand(page, name, args);
}

const storedFiles = () => {
  const dir = join(lomaru.dataDir, "content");
  return existsSync(dir) ? readdirSync(dir) : [];
};

test("the catalog lists every written lesson, in course order, without opening a database", async () => {
  const { status, body } = await call("curriculum.units");
  assert.equal(status, 200);
  assert.deepEqual(body.units.map((unit) => unit.id), [1, 2, 3, 4, 5, 6]);
  assert.equal(body.units[0].title.en, "Essential Foundations");
  const listed = body.units.flatMap((unit) => unit.lessons.map((lesson) => lesson.id));
  const byCourse = (a, b) => {
    const [ua, la] = a.split(".").map(Number);
    const [ub, lb] = b.split(".").map(Number);
    return ua - ub || la - lb;
  };
  assert.deepEqual(listed, [...sourceIds].sort(byCourse));
  for (const unit of body.units) for (const lesson of unit.lessons) assert.ok(lesson.id.startsWith(`${unit.id}.`));
  assert.equal(body.isCatalogHydrated, false);
  assert.deepEqual(storedFiles(), []);
});

test("a lesson loads its vocabulary and worksheet from the embedded database", async () => {
  const source = lessonSource("1.0");
  const { status, body } = await call("curriculum.loadLesson", { lessonId: "1.0" });
  assert.equal(status, 200);
  assert.equal(body.stale, false);
  assert.equal(body.lesson.title.en, source.title.en);
  assert.deepEqual(
    body.lesson.vocabulary.map((word) => [word.thai, word.phonetic, word.translations.en]),
    source.vocabulary.map((word) => [word.thai, word.phonetic, word.translations.en]),
  );
  assert.match(body.lesson.vocabulary[0].audioUrl, /\/o\/audio%2Fvocabulary%2Fwords%2Fvocab-[0-9a-f-]+\.opus\?alt=media$/);
  assert.deepEqual(body.lesson.worksheet.map((item) => item.type), source.worksheet.map((item) => item.type));
  // The verified English database is now kept in the data folder.
  assert.deepEqual(storedFiles().filter((file) => file.startsWith("lm-curriculum-en-")).length, 1);

  const missing = await call("curriculum.loadLesson", { lessonId: "9.9" });
  assert.equal(missing.status, 200);
  assert.equal(missing.body.lesson, null);
  const custom = await call("curriculum.loadLesson", { lessonId: " CUSTOM-12 " });
  assert.deepEqual([custom.body.kind, custom.body.lessonId], ["custom", "custom-12"]);
});

test("the curriculum follows the selected interface language", async () => {
  const selected = await call("languages.setSelected", { code: "fr" });
  assert.equal(selected.status, 200);
  const state = await call("curriculum.state");
  assert.equal(state.body.languageCode, "fr");
  assert.equal(state.body.isCatalogHydrated, false);
  const { body } = await call("curriculum.loadLesson", { lessonId: "1.0" });
  assert.equal(body.languageCode, "fr");
  assert.ok(body.lesson.title.fr);
  assert.ok(storedFiles().some((file) => file.startsWith("lm-curriculum-fr-")));
  await call("languages.setSelected", { code: "en" });
});

test("the curriculum databases are embedded assets; no command takes SQL", async () => {
  const catalogue = await call("curriculum.units");
  assert.equal(catalogue.status, 200);
  const names = storedFiles().filter((file) => file.startsWith("lm-curriculum-en-"));
  const asset = `/assets/databases/${names[0].replace(/\.db$/, "")}SQLite.db`;
  const response = await page.request.get(`${lomaru.origin}${asset}`);
  assert.equal(response.status(), 200);
  assert.equal((await response.body()).subarray(0, 16).toString("latin1"), "SQLite format 3\u0000");
  const refused = await call("curriculum.loadLesson", { lessonId: "1.0", sql: "DELETE FROM lessons" });
  assert.equal(refused.status, 400);
});
