// One traced cold start of the application's test build with the 50-theme library: the native
// side's steps from uprobes recorded by perf (the probes are set up by bench/cold_start_trace.sh),
// the page's from its own navigation, resource and paint timings. Prints a time line from the
// launch request. Usage (under xvfb-run and dbus-run-session, with HOME a fresh directory):
//   node trace.mjs APP HARNESS RESOURCES DATA_DIR WORK_DIR PERF_EVENTS...
import { spawnSync } from "node:child_process";
import { chmodSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { plantLibrary } from "../../tests/app/support/library.mjs";
import { startDriver } from "../../tests/app/support/driver.mjs";

const require = createRequire(join(dirname(fileURLToPath(import.meta.url)), "../../tests/app/"));
const { Capabilities, WebDriver } = require("selenium-webdriver");
const { Executor, HttpClient } = require("selenium-webdriver/http");

const [app, harness, resources, dataDir, work, ...events] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const order = plantLibrary({ home: process.env.HOME, dataDir, harness, resources, count: 50 });

const perfData = join(work, "perf.data");
const wrapper = join(work, "traced-app");
const eventArgs = events.flatMap((e) => ["-e", `'${e}'`]);
writeFileSync(
  wrapper,
  `#!/bin/sh\nexec perf record -q -k monotonic -o ${perfData} ${eventArgs.join(" ")} -- ${app} "$@"\n`,
);
chmodSync(wrapper, 0o755);

const { url, stop: stopDriver } = await startDriver();

const CARD = `article.library-card[data-theme-id="${order[0]}"]`;
const WATCH = `
  const [selector] = arguments;
  if (!window.__coldStart) {
    const state = { card: null, rendered: null, inserted: null, frames: [] };
    const tick = (t) => { state.frames.push(performance.now()); if (state.frames.length < 40) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    let seen = false;
    const look = () => {
      if (state.rendered === null && document.getElementById("root")?.firstChild) state.rendered = performance.now();
      if (seen || document.querySelector(selector) === null) return;
      seen = true;
      state.inserted = performance.now();
      requestAnimationFrame(() => { state.card = performance.now(); });
    };
    new MutationObserver(look).observe(document, { childList: true, subtree: true });
    look();
    window.__coldStart = state;
  }
  const paint = performance.getEntriesByName("first-contentful-paint")[0];
  const s = window.__coldStart;
  return { origin: performance.timeOrigin, fcp: paint ? paint.startTime : null, card: s.card,
           rendered: s.rendered, inserted: s.inserted, frames: s.frames,
           nav: performance.getEntriesByType("navigation")[0]?.toJSON(),
           resources: performance.getEntriesByType("resource").map((e) => e.toJSON()) };`;

// Monotonic milliseconds (perf's clock here) to milliseconds since the epoch.
const monotonicToEpoch = Date.now() - Number(process.hrtime.bigint()) / 1e6;
const start = Date.now();
const caps = new Capabilities({ "webkitgtk:browserOptions": { binary: wrapper, args: [] } });
const driver = WebDriver.createSession(new Executor(new HttpClient(url)), caps);
await Promise.race([driver.getSession(), sleep(30000).then(() => Promise.reject(new Error("no session")))]);
let f;
for (let i = 0; i < 400; i += 1) {
  f = await driver.executeScript(WATCH, CARD);
  if (f.fcp !== null && f.card !== null) break;
  await sleep(25);
}
await driver.quit();
stopDriver();
await sleep(500);

const rows = [];
const add = (at, what) => rows.push({ at, what });
const perf = spawnSync("perf", ["script", "-i", perfData, "-F", "comm,tid,time,event"], { encoding: "utf8" });
for (const line of perf.stdout.split("\n")) {
  const m = /^\s*(\S.*?)\s+(\d+)\s+([\d.]+):\s+(\S+):/.exec(line);
  if (m) add(Number(m[3]) * 1000 + monotonicToEpoch - start, `${m[4]} (${m[1]})`);
}
const page = (ms, what) => add(f.origin + ms - start, `page: ${what}`);
const nav = f.nav;
page(0, "navigation starts (time origin)");
page(nav.responseEnd, "document received");
page(nav.domInteractive, "document parsed");
for (const r of f.resources) {
  const name = r.name.replace(/^.*\//, "");
  page(r.startTime, `${name} requested`);
  page(r.responseEnd, `${name} received`);
}
page(nav.domContentLoadedEventStart, "DOMContentLoaded (module script has run)");
page(nav.loadEventEnd, "load event ends");
if (f.fcp !== null) page(f.fcp, "first contentful paint");
if (f.rendered !== null) page(f.rendered, "first render seen in the document (by a watch set up after the load)");
if (f.inserted !== null) page(f.inserted, "first theme card put into the document");
if (f.card !== null) page(f.card, "frame with the first theme card (rAF)");
for (const frame of f.frames) page(frame, "frame drawn");
rows.sort((a, b) => a.at - b.at);
// Up to the frame with the first card; runs of one event are shown as one line.
const end = f.origin + (f.card ?? Infinity) - start;
console.log("one traced cold start, milliseconds from the launch request (uprobes; page timings):");
for (let i = 0; i < rows.length && rows[i].at <= end; ) {
  let j = i;
  while (j + 1 < rows.length && rows[j + 1].what === rows[i].what && rows[j + 1].at <= end) j += 1;
  const run = j > i ? ` x${j - i + 1}, until ${rows[j].at.toFixed(1)}` : "";
  console.log(`${rows[i].at.toFixed(1).padStart(8)}  ${rows[i].what}${run}`);
  i = j + 1;
}
