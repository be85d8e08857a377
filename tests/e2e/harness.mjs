// Starts the real program (`lomaru --serve`, fresh data folder) and Debian's
// Chromium driven by playwright-core, for end-to-end tests.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const require = createRequire(join(root, "ui", "package.json"));
const { chromium } = require("playwright-core");

export const lomaruBin = process.env.LOMARU_BIN ?? join(root, "build", "lomaru");

// Starts the program on a data folder (a new one unless given) and resolves
// once it prints its address. Every command's result is checked against its
// declaration while the tests run; stop() fails when any did not conform.
export async function startLomaru({ dataDir, env = {} } = {}) {
  const ownDir = !dataDir;
  dataDir ??= mkdtempSync(join(tmpdir(), "lomaru-e2e-"));
  const child = spawn(lomaruBin, ["--serve", "--data-dir", dataDir], {
    env: { ...process.env, LOMARU_URL_OPENER: "true", LOMARU_CHECK_RESULTS: "1", ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  const launchUrl = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`lomaru did not start:\n${output}`)), 15000);
    child.stdout.on("data", (chunk) => {
      output += chunk;
      const match = output.match(/http:\/\/127\.0\.0\.1:\d+\/__launch\/\S+/);
      if (match) {
        clearTimeout(timer);
        resolve(match[0]);
      }
    });
    child.stderr.on("data", (chunk) => (output += chunk));
    child.on("exit", (code) => reject(new Error(`lomaru exited with ${code}:\n${output}`)));
  });
  const origin = new URL(launchUrl).origin;
  const secret = new URL(launchUrl).pathname.split("/").pop();
  return {
    origin,
    secret,
    dataDir,
    launchUrl: (path = "/") => `${origin}/__launch/${secret}?to=${encodeURIComponent(path)}`,
    async stop({ keepData = false } = {}) {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once("exit", r));
        child.kill("SIGTERM");
        await exited;
      }
      if (ownDir && !keepData) rmSync(dataDir, { recursive: true, force: true });
      const violations = output.split("\n").filter((line) => line.includes("result-schema-violation"));
      if (violations.length) throw new Error(`Command results broke their declarations:\n${violations.join("\n")}`);
    },
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_BIN ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

// A page that has been handed the program's secret and shows `path`.
export async function openPage(browser, lomaru, path = "/", { viewport = { width: 1280, height: 832 } } = {}) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  await page.goto(lomaru.launchUrl(path));
  return { context, page };
}

export const screenshotDir = join(root, "build", "screenshots");

// Calls a command from inside the page (the page holds the session cookie).
export async function callCommand(page, name, args = {}) {
  return page.evaluate(
    async ([name, args]) => {
      const response = await fetch(`/api/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      return { ok: response.ok, status: response.status, body: await response.json() };
    },
    [name, args],
  );
}
