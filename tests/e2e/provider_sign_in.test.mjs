// Google sign-in end to end: a machine configured through the environment
// offers the Google button; pressing it opens the hosted page with the
// attempt's state and the listener's port; the test plays the browser's
// callback with an ID token signed by a key it made, served as the
// provider's key set; the program verifies it and signs in. A token signed
// with any other key signs no one in.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { generateKeyPairSync, sign } from "node:crypto";
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startLomaru, launchBrowser, openPage, callCommand } from "./harness.mjs";

const CLIENT_ID = "e2e-client.apps.googleusercontent.com";
const PAGE = "https://sign-in.example/desktop-sign-in.html";
const provider = generateKeyPairSync("rsa", { modulusLength: 2048 });
const stranger = generateKeyPairSync("rsa", { modulusLength: 2048 });

let browser;
let keyServer;
let keyFetches = 0;
let scratch;
before(async () => {
  browser = await launchBrowser();
  scratch = mkdtempSync(join(tmpdir(), "lomaru-provider-"));
  const jwk = { ...provider.publicKey.export({ format: "jwk" }), kid: "e2e-1", alg: "RS256", use: "sig" };
  keyServer = http.createServer((request, response) => {
    if (request.url !== "/keys") return response.writeHead(404).end();
    keyFetches += 1;
    response.writeHead(200, { "Content-Type": "application/json", "Cache-Control": "public, max-age=3600" });
    response.end(JSON.stringify({ keys: [jwk] }));
  });
  await new Promise((resolve) => keyServer.listen(0, "127.0.0.1", resolve));
});
after(async () => {
  await browser?.close();
  keyServer?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

function idToken(privateKey, claims) {
  const part = (value) => Buffer.from(JSON.stringify(value)).toString("base64url");
  const signed = `${part({ alg: "RS256", kid: "e2e-1", typ: "JWT" })}.${part(claims)}`;
  return `${signed}.${sign("sha256", Buffer.from(signed), privateKey).toString("base64url")}`;
}

function claims() {
  const now = Math.floor(Date.now() / 1000);
  return {
    iss: "https://accounts.google.com",
    aud: CLIENT_ID,
    sub: "109876543210",
    email: "lek@example.com",
    email_verified: true,
    name: "Lek Somchai",
    iat: now,
    exp: now + 3600,
  };
}

async function until(condition, what) {
  for (let i = 0; i < 100; i += 1) {
    const value = await condition();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`gave up waiting for ${what}`);
}

test("Google sign-in through the browser handshake, and a forged token refused", async () => {
  // The "browser": a program that notes the address it is asked to open.
  const opened = join(scratch, "opened.txt");
  const opener = join(scratch, "open-url");
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(opener, 0o755);
  const lomaru = await startLomaru({
    env: {
      LOMARU_URL_OPENER: opener,
      LOMARU_GOOGLE_CLIENT_ID: CLIENT_ID,
      LOMARU_SIGN_IN_PAGE: PAGE,
      LOMARU_GOOGLE_KEYS_URL: `http://127.0.0.1:${keyServer.address().port}/keys`,
    },
  });
  try {
    const { context, page } = await openPage(browser, lomaru, "/auth?mode=signIn");
    const googleButton = page.getByRole("button", { name: "Sign In with Google" });
    await googleButton.waitFor({ timeout: 30000 });
    assert.equal(await page.getByRole("button", { name: "Sign In with Apple" }).count(), 0);

    const forged = await callCommand(page, "auth.signInWithProvider", {
      provider: "google",
      idToken: idToken(stranger.privateKey, claims()),
    });
    assert.equal(forged.ok, false);
    assert.equal(forged.body.code, "auth/invalid-credential");
    assert.equal((await callCommand(page, "auth.state")).body.user, null);

    await googleButton.click();
    const request = new URL(await until(() => existsSync(opened) && readFileSync(opened, "utf8").trim(), "the browser"));
    assert.equal(`${request.origin}${request.pathname}`, PAGE);
    assert.equal(request.searchParams.get("provider"), "google");
    const state = request.searchParams.get("state");
    const port = request.searchParams.get("port");

    const credential = JSON.stringify({ providerId: "google.com", signInMethod: "google.com", idToken: idToken(provider.privateKey, claims()) });
    const callback = await fetch(`http://127.0.0.1:${port}/callback?${new URLSearchParams({ state, credential })}`, {
      redirect: "manual",
    });
    assert.equal(callback.status, 302);
    assert.ok(callback.headers.get("location").startsWith(`${PAGE}?done=1`));

    const user = await until(async () => (await callCommand(page, "auth.state")).body.user, "the sign-in");
    assert.equal(user.email, "lek@example.com");
    assert.equal(user.displayName, "Lek Somchai");
    assert.deepEqual(user.providers, ["google.com"]);
    // The key set was fetched once and kept for its max-age.
    assert.equal(keyFetches, 1);
    await context.close();
  } finally {
    await lomaru.stop();
  }
});
