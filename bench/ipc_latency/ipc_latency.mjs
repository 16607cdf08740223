// How a large call weighs on the window: the answer time of a small call and the time of a second
// launch, each idle and while a save_local_theme with a 16 MiB image (its bytes as a list of
// numbers, as the studio sends them) is in flight. One application, one run; prints figures.
// Usage (under xvfb-run and dbus-run-session): node ipc_latency.mjs APP [ROUNDS]
import { spawn } from "node:child_process";
import { once } from "node:events";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { startDriver } from "../../tests/app/support/driver.mjs";

// The WebDriver client is the application tests' own.
const require = createRequire(join(dirname(fileURLToPath(import.meta.url)), "../../tests/app/"));
const { Capabilities, WebDriver } = require("selenium-webdriver");
const { Executor, HttpClient } = require("selenium-webdriver/http");

const [app, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText ?? 5);
const IDLE_CALLS = 2000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const list = (xs) => xs.map((x) => x.toFixed(1)).join(", ");

const { url, stop: stopDriver } = await startDriver();

const caps = new Capabilities({ "webkitgtk:browserOptions": { binary: app, args: [] } });
const driver = await WebDriver.createSession(new Executor(new HttpClient(url)), caps);
await driver.manage().setTimeouts({ script: 300000 });
await driver.wait(
  () => driver.executeScript("return document.readyState === 'complete' && !!window.__KESTRO_SHELL__"),
  20000,
);

// The page keeps the save's arguments and the helpers; a PNG header of 1920 by 1080 and filler
// bytes up to 16 MiB: the checks read only the header.
await driver.executeScript(`
  const size = 16 * 1024 * 1024;
  const bytes = new Array(size);
  const head = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52,
                0, 0, 7, 128, 0, 0, 4, 56, 8, 6, 0, 0, 0, 0, 0, 0, 0];
  for (let i = 0; i < size; i += 1) bytes[i] = i < head.length ? head[i] : (i * 7) & 255;
  window.__bench = {
    save: { draft: { id: null, revision: 0, name: "Bench", eyebrow: "Studio", headline: "Quiet water",
                     description: "A calm evening.", focusX: 0.5, focusY: 0.5, safeArea: "left",
                     palette: { appearance: "dark", accent: "#7f78dd", surface: "#101218",
                                surfaceMuted: "#1b1e27", text: "#f4f5f8", textMuted: "#9aa0b4",
                                border: "#2a2f3d" } },
            imageBytes: bytes },
    small: () => {
      const start = performance.now();
      return window.__KESTRO_SHELL__.invoke("list_installed_themes", {})
        .then(() => performance.now() - start);
    },
  };`);

// The small call, idle, one after the other: milliseconds each.
const idleCalls = () =>
  driver.executeAsyncScript(
    `const [count, done] = arguments;
     (async () => {
       const times = [];
       for (let i = 0; i < count; i += 1) times.push(await window.__bench.small());
       done(times);
     })();`,
    IDLE_CALLS,
  );

// One save with small calls issued one after the other for as long as it is in flight: the time
// of each, and the save's own answer time.
const busyCalls = () =>
  driver.executeAsyncScript(`
    const done = arguments[0];
    const start = performance.now();
    let whole = null;
    const save = window.__KESTRO_SHELL__.invoke("save_local_theme", window.__bench.save)
      .then(() => { whole = performance.now() - start; }, (e) => { whole = "refused: " + JSON.stringify(e); });
    (async () => {
      const small = [];
      while (whole === null) small.push(await window.__bench.small());
      done({ small, whole });
    })();`);

// Milliseconds from spawning a second launch to its exit (status 0: handed to the running one).
const secondLaunch = async () => {
  const start = performance.now();
  const child = spawn(app, [], { stdio: "ignore" });
  const [code] = await once(child, "exit");
  if (code !== 0) throw new Error(`second launch ended with ${code}`);
  return performance.now() - start;
};

// One save with a second launch started every 200 ms for as long as the save is in flight. The
// launches keep to their own clock: a script run through the driver is answered by way of the
// window, so it cannot tell when the window is free.
const busyLaunches = async () => {
  const started = driver.executeScript(`
    window.__saved = null;
    window.__KESTRO_SHELL__.invoke("save_local_theme", window.__bench.save)
      .then(() => { window.__saved = "saved"; }, (e) => { window.__saved = "refused: " + JSON.stringify(e); });`);
  const launches = [secondLaunch()];
  const ticker = setInterval(() => launches.push(secondLaunch()), 200);
  await started;
  let saved = null;
  while ((saved = await driver.executeScript("return window.__saved")) === null) await sleep(50);
  clearInterval(ticker);
  if (saved !== "saved") throw new Error(`the save failed: ${saved}`);
  return Promise.all(launches);
};

await idleCalls(); // warm-up
const idle = await idleCalls();
const firstBusy = [];
const busy = [];
const saves = [];
const launchesIdle = [];
const launchesBusy = [];
for (let i = 0; i < rounds; i += 1) {
  const r = await busyCalls();
  if (typeof r.whole !== "number") throw new Error(`the save failed: ${r.whole}`);
  firstBusy.push(r.small[0]);
  busy.push(...r.small);
  saves.push(r.whole);
  await sleep(200);
  for (let j = 0; j < 3; j += 1) {
    launchesIdle.push(await secondLaunch());
    await sleep(100);
  }
  launchesBusy.push(...(await busyLaunches()));
  await sleep(200);
}
await driver.quit();
stopDriver();

const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
const max = (xs) => Math.max(...xs);
// The page's clock ticks in whole milliseconds: means over many calls resolve below that.
console.log(`small call (list_installed_themes), ${idle.length} idle, ${busy.length} during ${rounds} saves:`);
console.log(`  idle                 mean ${mean(idle).toFixed(2)} ms, median ${median(idle).toFixed(1)}, max ${max(idle).toFixed(1)}`);
console.log(`  during a 16 MiB save mean ${mean(busy).toFixed(2)} ms, median ${median(busy).toFixed(1)}, max ${max(busy).toFixed(1)}`);
console.log(`  the first call right after the save [${list(firstBusy)}] ms`);
console.log(`  ratio of means ${(mean(busy) / mean(idle)).toFixed(2)} (goal at most 1.50)`);
console.log(`16 MiB save_local_theme answered after ${median(saves).toFixed(0)} ms (median)   [${list(saves)}]`);
console.log(`second launch, ${launchesIdle.length} idle, ${launchesBusy.length} during ${rounds} saves:`);
console.log(`  idle                 median ${median(launchesIdle).toFixed(0)} ms   [${list(launchesIdle)}]`);
console.log(`  during a 16 MiB save median ${median(launchesBusy).toFixed(0)} ms, max ${max(launchesBusy).toFixed(0)}   [${list(launchesBusy)}]`);
console.log(`  ratio of medians ${(median(launchesBusy) / median(launchesIdle)).toFixed(2)} (goal at most 1.50)`);
