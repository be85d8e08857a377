// Interface languages end to end: switching, the script font sheets, the window
// title, and the choice surviving a restart. The switch goes through the core's
// languages.setSelected command; the page follows its "language-changed" event.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { startLomaru, launchBrowser, openPage, callCommand } from "./harness.mjs";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const table = (code) => JSON.parse(readFileSync(join(root, "data", "strings", `${code}.json`), "utf8"));
const english = table("en");
// The window title a language shows: its own documentTitle, else English's.
const titleOf = (code) => table(code).core.documentTitle ?? english.core.documentTitle;

let browser;
const dataDirs = [];
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  for (const dir of dataDirs) rmSync(dir, { recursive: true, force: true });
});

function freshDataDir() {
  const dir = mkdtempSync(join(tmpdir(), "lomaru-e2e-lang-"));
  dataDirs.push(dir);
  return dir;
}

function call(page, name, args = {}) {
  return callCommand(page, name, args);
}

const documentState = (page) =>
  page.evaluate(() => ({
    lang: document.documentElement.lang,
    appLanguage: document.documentElement.dataset.appLanguage,
    bodyClasses: [...document.body.classList].filter((name) => name.startsWith("lang-")),
    sheets: [...document.querySelectorAll("link[rel=stylesheet][id$='-fonts']")].map((link) => link.id),
    title: document.title,
  }));

async function switchTo(page, code) {
  const { status, body } = await call(page, "languages.setSelected", { code });
  assert.equal(status, 200, JSON.stringify(body));
  await page.waitForFunction((code) => document.documentElement.dataset.appLanguage === code, code);
}

test("switching languages swaps the body class, keeps each font sheet once, and titles the window", async () => {
  const lomaru = await startLomaru({ dataDir: freshDataDir() });
  try {
    const { context, page } = await openPage(browser, lomaru, "/");
    await page.waitForFunction(() => document.documentElement.dataset.appLanguage === "en");
    await page.waitForFunction((title) => document.title === title, titleOf("en"));

    await switchTo(page, "ja-JP");
    await page.waitForFunction((title) => document.title === title, titleOf("ja-JP"));
    let state = await documentState(page);
    assert.deepEqual(
      { lang: state.lang, bodyClasses: state.bodyClasses, sheets: state.sheets },
      { lang: "ja-JP", bodyClasses: ["lang-ja-JP"], sheets: ["lomaru-jp-fonts"] },
    );
    // The sheet is served and its faces reach the font files.
    const jpFaces = await page.evaluate(async () => {
      await new Promise((resolve) => {
        const link = document.getElementById("lomaru-jp-fonts");
        if (link.sheet) resolve();
        else link.addEventListener("load", resolve, { once: true });
      });
      const faces = await document.fonts.load('16px "Noto Sans JP"', "日本語");
      return faces.map((face) => `${face.family} ${face.status}`);
    });
    assert.ok(jpFaces.length > 0 && jpFaces.every((face) => face.replaceAll('"', "") === "Noto Sans JP loaded"), jpFaces.join(", "));

    await switchTo(page, "en");
    state = await documentState(page);
    assert.deepEqual(state.bodyClasses, []);
    assert.deepEqual(state.sheets, ["lomaru-jp-fonts"], "the Japanese sheet stays loaded");
    assert.equal(state.title, titleOf("en"));

    await switchTo(page, "ja-JP");
    await switchTo(page, "vi-VN");
    state = await documentState(page);
    assert.deepEqual(state.bodyClasses, ["lang-vi-VN"]);
    assert.deepEqual(state.sheets, ["lomaru-jp-fonts", "lomaru-international-latin-fonts"]);
    await context.close();
  } finally {
    await lomaru.stop();
  }
});

test("the window title follows the language's table", async () => {
  const lomaru = await startLomaru({ dataDir: freshDataDir() });
  try {
    const { context, page } = await openPage(browser, lomaru, "/");
    // Serve a German table with its own title in place of the shipped module.
    await page.route(/\/assets\/de-DE-[\w-]+\.js$/, (route) =>
      route.fulfill({
        contentType: "text/javascript",
        body: 'export default {"core":{"documentTitle":"Lomaru: Gesprächsübung"},"onboarding":{},"plurals":{}};',
      }),
    );
    await page.waitForFunction(() => document.documentElement.dataset.appLanguage === "en");
    await switchTo(page, "de-DE");
    await page.waitForFunction(() => document.title === "Lomaru: Gesprächsübung");
    await switchTo(page, "en");
    await page.waitForFunction((title) => document.title === title, titleOf("en"));
    await context.close();
  } finally {
    await lomaru.stop();
  }
});

test("the chosen language survives a restart, and the start choice skips invalid stored codes", async () => {
  const dataDir = freshDataDir();
  let lomaru = await startLomaru({ dataDir });
  try {
    let { context, page } = await openPage(browser, lomaru, "/");
    await page.waitForFunction(() => document.documentElement.dataset.appLanguage === "en");
    await switchTo(page, "ko-KR");
    await context.close();
    await lomaru.stop();

    lomaru = await startLomaru({ dataDir });
    ({ context, page } = await openPage(browser, lomaru, "/"));
    // The start document already carries the language before the interface loads.
    assert.equal(await page.evaluate(() => window.__LOMARU_BOOT__?.languageCode), "ko-KR");
    await page.waitForFunction(() => document.documentElement.dataset.appLanguage === "ko-KR");
    const state = await documentState(page);
    assert.deepEqual({ lang: state.lang, bodyClasses: state.bodyClasses }, { lang: "ko-KR", bodyClasses: ["lang-ko-KR"] });
    assert.deepEqual((await call(page, "languages.selected")).body.language.code, "ko-KR");

    // "xx" under the current key falls through to the landing key's "fr".
    for (const [key, value] of [
      ["lomaru-language-code", "xx"],
      ["lomaru-landing-lang", "fr"],
    ]) {
      assert.equal((await call(page, "settings.writeText", { key, value })).status, 200);
    }
    await context.close();
    await lomaru.stop();

    lomaru = await startLomaru({ dataDir });
    ({ context, page } = await openPage(browser, lomaru, "/"));
    await page.waitForFunction(() => document.documentElement.dataset.appLanguage === "fr");
    assert.equal(await page.evaluate(() => document.documentElement.lang), "fr");
    await context.close();
  } finally {
    await lomaru.stop();
  }
});
