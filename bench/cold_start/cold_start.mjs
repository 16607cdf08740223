// Cold start to first paint: the application's test build against a bare WebKitGTK window of the
// same size loading an empty page, alternating, several rounds in one run. Prints figures.
// Usage (under xvfb-run and dbus-run-session): node cold_start.mjs APP BASELINE [ROUNDS]
import { spawn } from "node:child_process";
import { once } from "node:events";
import { createServer } from "node:net";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

// The WebDriver client is the application tests' own.
const require = createRequire(join(dirname(fileURLToPath(import.meta.url)), "../../tests/app/"));
const { Capabilities, WebDriver } = require("selenium-webdriver");
const { Executor, HttpClient } = require("selenium-webdriver/http");

const [app, baseline, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText ?? 5);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = createServer().listen(0, "127.0.0.1");
await once(server, "listening");
const port = server.address().port;
server.close();
const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: "ignore" });
const url = `http://127.0.0.1:${port}`;
for (let i = 0; i < 100; i += 1) {
  try {
    if ((await fetch(`${url}/status`)).ok) break;
  } catch {}
  await sleep(100);
}

// Milliseconds from the launch request to the page's first paint: the first-contentful-paint
// entry when the page painted content, else the end of its load event (an empty page paints
// nothing contentful).
async function coldStart(binary) {
  const caps = new Capabilities({ "webkitgtk:browserOptions": { binary, args: [] } });
  const start = Date.now();
  const driver = await WebDriver.createSession(new Executor(new HttpClient(url)), caps);
  await driver.wait(() => driver.executeScript("return document.readyState === 'complete'"), 20000);
  await sleep(300);
  const figures = await driver.executeScript(`
    const paint = performance.getEntriesByName("first-contentful-paint")[0];
    const nav = performance.getEntriesByType("navigation")[0];
    return { origin: performance.timeOrigin, paint: paint ? paint.startTime : null,
             load: nav ? nav.loadEventEnd : performance.timing.loadEventEnd - performance.timeOrigin };`);
  await driver.quit();
  const at = figures.paint ?? figures.load;
  return { ms: figures.origin + at - start, kind: figures.paint !== null ? "fcp" : "load" };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const results = { app: [], baseline: [] };
let kinds = {};
for (let i = 0; i < rounds; i += 1) {
  for (const [name, binary] of [["baseline", baseline], ["app", app]]) {
    const r = await coldStart(binary);
    results[name].push(r.ms);
    kinds[name] = r.kind;
    await sleep(300);
  }
}
driverProcess.kill();
const a = median(results.app);
const b = median(results.baseline);
console.log(`cold start, median of ${rounds} (first paint by ${kinds.app} / ${kinds.baseline}):`);
console.log(`  application ${a.toFixed(0)} ms   [${results.app.map((x) => x.toFixed(0)).join(", ")}]`);
console.log(`  bare window ${b.toFixed(0)} ms   [${results.baseline.map((x) => x.toFixed(0)).join(", ")}]`);
console.log(`  ratio ${(a / b).toFixed(2)} (goal at most 1.50)`);
