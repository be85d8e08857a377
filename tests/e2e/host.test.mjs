import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { startLomaru, launchBrowser, openPage, screenshotDir } from "./harness.mjs";

let lomaru, browser;
before(async () => {
  lomaru = await startLomaru();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await lomaru?.stop();
});

test("a reload on a screen address gets the start document and the splash", async () => {
  const { context, page } = await openPage(browser, lomaru, "/lessons/1.0");
  assert.equal(new URL(page.url()).pathname, "/lessons/1.0");
  await page.reload();
  assert.equal(await page.locator("#root").count(), 1);
  const splash = await page.request.get(`${lomaru.origin}/splash-logo.png`);
  assert.equal(splash.status(), 200);
  assert.equal(splash.headers()["content-type"], "image/png");
  mkdirSync(screenshotDir, { recursive: true });
  await page.screenshot({ path: join(screenshotDir, "host-start.png") });
  await context.close();
});

test("the splash sits on the saved mode's background before the interface starts", async () => {
  const { context, page } = await openPage(browser, lomaru, "/");
  await page.route("**/assets/*.js", (route) => route.abort()); // keep the splash up
  await page.reload();
  const splash = page.locator("#boot-splash");
  await splash.waitFor();
  const background = await splash.evaluate((el) => getComputedStyle(el).backgroundColor);
  assert.ok(["rgb(26, 26, 26)", "rgb(250, 247, 240)"].includes(background), background);
  const logo = await page.locator("#boot-splash img").evaluate((img) => ({
    src: img.getAttribute("src"),
    width: img.getBoundingClientRect().width,
    loaded: img.complete && img.naturalWidth === 192,
  }));
  assert.deepEqual(logo, { src: "/splash-logo.png", width: 192, loaded: true });
  await context.close();
});

test("commands: unknown names and wrong-typed arguments are refused without running", async () => {
  const { context, page } = await openPage(browser, lomaru, "/");
  const calls = await page.evaluate(async () => {
    const call = async (name, args) => {
      const res = await fetch(`/api/${name}`, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(args) });
      return { status: res.status, body: await res.json() };
    };
    return {
      unknown: await call("no_such_command", {}),
      wrongType: await call("set_title_bar_color", { red: "26", green: 26, blue: 26 }),
      outOfRange: await call("set_title_bar_color", { red: 256, green: 26, blue: 26 }),
      ok: await call("set_title_bar_color", { red: 26, green: 26, blue: 26 }),
      controls: await call("window_controls", {}),
    };
  });
  assert.equal(calls.unknown.status, 404);
  assert.equal(calls.unknown.body.code, "unknown-command");
  assert.equal(calls.wrongType.status, 400);
  assert.equal(calls.wrongType.body.code, "invalid-argument");
  assert.equal(calls.outOfRange.status, 400);
  assert.deepEqual(calls.ok, { status: 200, body: null });
  assert.deepEqual(calls.controls, { status: 200, body: null });
  await context.close();
});

test("an API call without the secret or with a foreign Host header is refused", async () => {
  const bare = await fetch(`${lomaru.origin}/api/window_controls`, { method: "POST", body: "{}" });
  assert.equal(bare.status, 403);
  const port = new URL(lomaru.origin).port;
  const { request } = await import("node:http");
  const status = await new Promise((resolve, reject) => {
    const req = request(
      { host: "127.0.0.1", port, path: "/api/window_controls", method: "POST",
        headers: { Host: `attacker.example:${port}`, Cookie: `lomaru_session=${lomaru.secret}` } },
      (res) => resolve(res.statusCode),
    );
    req.on("error", reject);
    req.end("{}");
  });
  assert.equal(status, 403);
});

test("a target=_blank link to an https address is not followed inside the page", async () => {
  const { context, page } = await openPage(browser, lomaru, "/");
  await page.waitForSelector("#root *");
  const before = page.url();
  let popups = 0;
  context.on("page", () => popups++);
  const opened = page.waitForRequest((r) => r.url().endsWith("/api/open_url"));
  await page.evaluate(() => {
    const a = document.createElement("a");
    a.href = "https://example.org/thai";
    a.target = "_blank";
    a.textContent = "outside";
    a.id = "outside-link";
    document.body.append(a);
  });
  await page.click("#outside-link");
  const request = await opened;
  assert.deepEqual(JSON.parse(request.postData()), { url: "https://example.org/thai" });
  await page.waitForTimeout(200);
  assert.equal(page.url(), before);
  assert.equal(popups, 0);
  await context.close();
});
