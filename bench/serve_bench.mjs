// Serve mode in headless Chromium: process start to the start document's
// first paint, and the round trip of a trivial command from the page
// (p50/p99 over 1,000 calls) beside a bare loopback echo.
import { createServer } from "node:http";
import { performance } from "node:perf_hooks";
import { startLomaru, launchBrowser } from "../tests/e2e/harness.mjs";

const runs = Number(process.argv[2] ?? 5);
const browser = await launchBrowser();

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const startTimes = [];
for (let i = 0; i < runs; i++) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 832 } });
  const page = await context.newPage();
  const t0 = performance.timeOrigin + performance.now();
  const lomaru = await startLomaru();
  await page.goto(lomaru.launchUrl("/"));
  const paint = await page.evaluate(() => {
    const entry = performance.getEntriesByName("first-contentful-paint")[0] ?? performance.getEntriesByName("first-paint")[0];
    return performance.timeOrigin + (entry ? entry.startTime : performance.now());
  });
  startTimes.push(paint - t0);
  await context.close();
  await lomaru.stop();
}
console.log(`serve mode: process start to first paint median ${percentile(startTimes, 50).toFixed(1)} ms over ${runs} runs (includes the launch redirect)`);

const lomaru = await startLomaru();
const echo = createServer((req, res) => {
  let body = "";
  req.on("data", (c) => (body += c));
  req.on("end", () => {
    res.writeHead(200, { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" });
    res.end(body);
  });
});
await new Promise((r) => echo.listen(0, "127.0.0.1", r));
const echoUrl = `http://127.0.0.1:${echo.address().port}/echo`;

const context = await browser.newContext();
const page = await context.newPage();
await page.goto(lomaru.launchUrl("/"));
const timings = await page.evaluate(async (echoUrl) => {
  async function measure(call) {
    for (let i = 0; i < 50; i++) await call(); // warm the connection
    const samples = [];
    for (let i = 0; i < 1000; i++) {
      const t = performance.now();
      await call();
      samples.push(performance.now() - t);
    }
    return samples;
  }
  const command = () =>
    fetch("/api/window_controls", { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" }).then((r) => r.json());
  const bare = () => fetch(echoUrl, { method: "POST", body: "{}" }).then((r) => r.text());
  return { command: await measure(command), bare: await measure(bare) };
}, echoUrl);
for (const [name, samples] of Object.entries(timings)) {
  console.log(`${name === "command" ? "command round trip" : "bare loopback echo"} from the page: p50 ${percentile(samples, 50).toFixed(3)} ms, p99 ${percentile(samples, 99).toFixed(3)} ms`);
}
await context.close();
echo.close();
await lomaru.stop();
await browser.close();
