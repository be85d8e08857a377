// The interface frame end to end: the start decision on real settings, the
// screen table's fall-through, the theme kept across a restart with the window
// caption following it, and screenshots of the frame's own screens.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startLomaru, launchBrowser, openPage, callCommand, screenshotDir as defaultScreenshotDir } from "./harness.mjs";

const screenshotDir = process.env.SCREENSHOT_DIR ?? defaultScreenshotDir;

const LARGE = { width: 1280, height: 832 };
const NARROW = { width: 390, height: 844 };

let browser;
before(async () => {
  browser = await launchBrowser();
  mkdirSync(screenshotDir, { recursive: true });
});
after(async () => {
  await browser?.close();
});

const path = (page) => {
  const url = new URL(page.url());
  return url.pathname + url.search;
};

async function waitForPath(page, expected) {
  await page.waitForURL((url) => url.pathname + url.search === expected, { timeout: 10000 });
}

// Calls a command from inside the page (the page holds the session cookie); its result.
async function command(page, name, args = {}) {
  return (await callCommand(page, name, args)).body;
}

async function openWith(lomaru, route, { viewport = LARGE, desktop = false, colorScheme = "dark", init } = {}) {
  const context = await browser.newContext({ viewport, colorScheme });
  await context.addInitScript(
    ([desktop]) => {
      window.__LOMARU_AUTOMATION__ = true;
      if (desktop) window.__LOMARU_DESKTOP__ = true;
    },
    [desktop],
  );
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  await page.goto(lomaru.launchUrl(route));
  return { context, page };
}

test("routing on a fresh data folder and after a sign-out", async (t) => {
  const lomaru = await startLomaru();
  t.after(() => lomaru.stop());

  await t.test("first start goes from / to /onboarding without waiting for an account", async () => {
    const { context, page } = await openPage(browser, lomaru, "/");
    await waitForPath(page, "/onboarding");
    await page.locator("main").first().waitFor();
    assert.equal(await page.locator(".loading-page").count(), 0);
    await page.locator("#boot-splash").waitFor({ state: "detached", timeout: 5000 }); // leaves once a screen is drawn
    await context.close();
  });

  await t.test("a path outside the screen table goes to / (digits-only topic ids)", async () => {
    const { context, page } = await openPage(browser, lomaru, "/conversation/abc");
    await waitForPath(page, "/onboarding"); // where "/" leads on this machine
    // A real topic id is a signed-in route: without an account the guard sends the learner to sign in.
    await page.goto(`${lomaru.origin}/conversation/12`);
    await waitForPath(page, "/auth?mode=signIn");
    await page.goto(`${lomaru.origin}/no/such/screen`);
    await waitForPath(page, "/onboarding");
    await context.close();
  });

  await t.test("a learner who signed in once and signed out starts at sign-in", async () => {
    const { context, page } = await openPage(browser, lomaru, "/onboarding");
    assert.deepEqual(await command(page, "settings.setFlag", { key: "lomaru-has-opened-app" }), { persisted: true });
    await page.goto(`${lomaru.origin}/`);
    await waitForPath(page, "/auth?mode=signIn");
    assert.equal(await page.evaluate(() => window.__LOMARU_BOOT__.hasOpenedApp), true);
    await context.close();
  });
});

test("light mode chosen in Customize survives a restart, and the caption follows the mode", async (t) => {
  const dataDir = mkdtempSync(join(tmpdir(), "lomaru-e2e-frame-"));
  t.after(() => rmSync(dataDir, { recursive: true, force: true }));

  let lomaru = await startLomaru({ dataDir });
  let { context, page } = await openWith(lomaru, "/", { desktop: true });
  await waitForPath(page, "/onboarding");
  // The caption starts with the dark surface.
  await waitForCaption(page, { dark: true, red: 22, green: 22, blue: 22 });

  await page.evaluate(() => window.__lomaru.openCustomize());
  const dialog = page.getByRole("dialog", { name: "Customize" });
  await dialog.waitFor();
  await dialog.getByRole("button", { name: "Light" }).click();
  assert.equal(await dialog.getByRole("button", { name: "Light" }).getAttribute("aria-pressed"), "true");
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "light");
  assert.equal(await page.locator('meta[name="theme-color"]').getAttribute("content"), "#f8f5ee");
  await waitForCaption(page, { dark: false, red: 248, green: 245, blue: 238 });
  await dialog.getByRole("button", { name: "Done" }).click();
  await dialog.waitFor({ state: "detached" });
  await context.close();
  await lomaru.stop();

  lomaru = await startLomaru({ dataDir });
  t.after(() => lomaru.stop());
  ({ context, page } = await openWith(lomaru, "/", { desktop: true }));
  await waitForPath(page, "/onboarding");
  assert.equal(await page.evaluate(() => window.__LOMARU_BOOT__.themeMode), "light");
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), "light");
  await waitForCaption(page, { dark: false, red: 248, green: 245, blue: 238 });
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  assert.notEqual(background, "rgb(22, 22, 22)");
  await context.close();
});

async function waitForCaption(page, expected) {
  let last;
  for (let attempt = 0; attempt < 50; attempt++) {
    last = await command(page, "window_caption_state");
    if (last && JSON.stringify(last) === JSON.stringify(expected)) return;
    await page.waitForTimeout(100);
  }
  assert.deepEqual(last, expected);
}

test("an invalid saved mode counts as dark, and a saved light mode paints the splash light", async (t) => {
  const lomaru = await startLomaru();
  t.after(() => lomaru.stop());
  const { context, page } = await openWith(lomaru, "/onboarding");
  await page.locator("main").first().waitFor();
  await command(page, "settings.writeText", { key: "lomaru-theme-mode", value: "blue" });
  await command(page, "settings.writeText", { key: "lomaru-theme", value: "pink" });
  await page.reload();
  await page.locator("main").first().waitFor();
  assert.deepEqual(
    await page.evaluate(() => ({
      boot: window.__LOMARU_BOOT__.themeMode,
      theme: document.documentElement.dataset.theme,
      accent: document.documentElement.dataset.accent,
    })),
    { boot: "dark", theme: "dark", accent: "orange" },
  );

  await command(page, "settings.writeText", { key: "lomaru-theme-mode", value: "light" });
  await page.route("**/assets/*.js", (route) => route.abort()); // keep the splash up
  await page.reload();
  await page.locator("#boot-splash").waitFor();
  assert.equal(await page.locator("#boot-splash").evaluate((el) => getComputedStyle(el).backgroundColor), "rgb(250, 247, 240)");
  await context.close();
});

test("screenshots of the frame's own screens in both layouts and modes", async (t) => {
  const lomaru = await startLomaru();
  t.after(() => lomaru.stop());
  for (const [layout, viewport] of [["large", LARGE], ["narrow", NARROW]]) {
    for (const mode of ["dark", "light"]) {
      const { context, page } = await openWith(lomaru, "/onboarding", { viewport });
      await page.locator("main").first().waitFor();
      await command(page, "settings.writeText", { key: "lomaru-theme-mode", value: mode });
      await page.reload();
      await page.locator('.onboarding[data-step="landing"]').waitFor();
      await page.evaluate(() => document.fonts.ready);
      const shot = (name) => page.screenshot({ path: join(screenshotDir, `frame-${name}-${layout}-${mode}.png`) });
      await shot("onboarding");

      await page.evaluate(() => window.__lomaru.openCustomize());
      await page.getByRole("dialog", { name: "Customize" }).waitFor();
      await page.waitForTimeout(300);
      await shot("customize");
      await page.keyboard.press("Escape");
      await page.getByRole("dialog").waitFor({ state: "detached" });

      await context.setOffline(true);
      assert.equal(await page.evaluate(() => window.__lomaru.requireOnline()), false);
      const notice = page.getByRole("dialog", { name: "You're offline" });
      await notice.waitFor();
      await page.waitForTimeout(300);
      await shot("offline");
      await context.setOffline(false); // coming back online closes the notice
      await notice.waitFor({ state: "detached" });

      // A failure while building the interface: the fatal-error screen.
      await page.addInitScript(() => {
        window.matchMedia = () => {
          throw new Error("broken for the test");
        };
      });
      await page.reload();
      await page.getByRole("alert").waitFor();
      assert.equal(await page.getByRole("heading").textContent(), "Something went wrong");
      await page.evaluate(() => document.fonts.ready);
      await page.locator("#boot-splash").waitFor({ state: "detached" });
      await shot("fatal-error");

      await page.route("**/assets/*.js", (route) => route.abort());
      await page.reload();
      await page.locator("#boot-splash img").waitFor();
      await shot("splash");
      await context.close();
    }
  }
});
