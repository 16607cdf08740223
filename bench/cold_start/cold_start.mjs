// Cold start of the application's test build against a bare WebKitGTK window of the same size
// that loads a static snapshot of the application's first view (the same document and
// stylesheet, the same fonts, no script), alternating, several rounds in one run. Prints figures:
// - first contentful paint of each, from the launch request;
// - the first theme card of the library (50 themes, half local): in the application the first
//   frame drawn once the card is in the document, in the snapshot its first contentful paint,
//   which draws that same card.
// Usage (under xvfb-run and dbus-run-session, with HOME a fresh directory):
//   node cold_start.mjs APP BASELINE HARNESS RESOURCES PAGE_DIST DATA_DIR [ROUNDS [LABEL=APP...]]
// Further builds of the application given as LABEL=APP take their turns in the same rounds, so
// that two versions are compared under the same load.
import { copyFileSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { plantLibrary } from "../../tests/app/support/library.mjs";
import { startDriver } from "../../tests/app/support/driver.mjs";

// The WebDriver client is the application tests' own.
const require = createRequire(join(dirname(fileURLToPath(import.meta.url)), "../../tests/app/"));
const { Capabilities, WebDriver } = require("selenium-webdriver");
const { Executor, HttpClient } = require("selenium-webdriver/http");

const [app, baseline, harness, resources, pageDist, dataDir, roundsText, ...others] = process.argv.slice(2);
const apps = [["application", app], ...others.map((text) => text.split(/=(.*)/s).slice(0, 2))];
const rounds = Number(roundsText ?? 9);
const home = process.env.HOME;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const order = plantLibrary({ home, dataDir, harness, resources, count: 50 });

const { url, stop: stopDriver } = await startDriver();

const CARD = `article.library-card[data-theme-id="${order[0]}"]`;

// Run as early as WebDriver allows (once the document has loaded, before the library's answer
// has normally been drawn): notes the first frame that has the first card in the document and,
// when asked, the document as it is at that moment.
const WATCH = `
  const [selector, keepDocument] = arguments;
  if (!window.__coldStart) {
    const state = { card: null, html: null,
      cardAtStart: document.querySelector(selector) !== null,
      paintedAtStart: performance.getEntriesByName("first-contentful-paint").length > 0 };
    let seen = false;
    const look = () => {
      if (seen || document.querySelector(selector) === null) return;
      seen = true;
      if (keepDocument) state.html = document.documentElement.outerHTML;
      requestAnimationFrame(() => { state.card = performance.now(); });
    };
    new MutationObserver(look).observe(document, { childList: true, subtree: true });
    look();
    window.__coldStart = state;
  }
  const s = window.__coldStart;
  const paint = performance.getEntriesByName("first-contentful-paint")[0];
  const box = document.querySelector(selector)?.getBoundingClientRect();
  return { origin: performance.timeOrigin, fcp: paint ? paint.startTime : null, card: s.card,
           html: s.html, cardAtStart: s.cardAtStart, paintedAtStart: s.paintedAtStart,
           cardVisible: !!box && box.top < innerHeight && box.bottom > 0 };`;

// One launch: milliseconds from the launch request to the first contentful paint and to the
// first card.
async function coldStart(binary, args, { keepDocument = false } = {}) {
  const caps = new Capabilities({ "webkitgtk:browserOptions": { binary, args } });
  const start = Date.now();
  const driver = await WebDriver.createSession(new Executor(new HttpClient(url)), caps);
  try {
    let f;
    for (let i = 0; i < 400; i += 1) {
      f = await driver.executeScript(WATCH, CARD, keepDocument);
      if (f.fcp !== null && f.card !== null) break;
      await sleep(25);
    }
    if (f.fcp === null || f.card === null) throw new Error(`${binary}: no paint or no card`);
    if (!f.cardVisible) throw new Error(`${binary}: the first card is outside the window`);
    const at = (ms) => f.origin + ms - start;
    // The static snapshot, and an application whose card was in the document before anything
    // was painted, draw the card with the first contentful paint; a card that comes later is
    // timed by its own frame.
    const byFirstPaint = binary === baseline || f.cardAtStart;
    if (byFirstPaint && binary !== baseline && f.paintedAtStart) {
      throw new Error(`${binary}: the card was drawn before the watch began`);
    }
    return { fcp: at(f.fcp), card: at(byFirstPaint ? f.fcp : f.card), html: f.html };
  } finally {
    await driver.quit();
  }
}

// The snapshot: the application's document at its first card, without scripts, with its
// stylesheet beside it, loaded from files; covers still being read show as they do in the
// application.
const first = await coldStart(app, [], { keepDocument: true });
const snapshotDir = join(home, "snapshot");
mkdirSync(join(snapshotDir, "assets"), { recursive: true });
for (const name of readdirSync(join(pageDist, "assets"))) {
  if (name.endsWith(".css")) copyFileSync(join(pageDist, "assets", name), join(snapshotDir, "assets", name));
}
const snapshot = `<!doctype html>\n${first.html}`
  .replace(/<script\b[^>]*>[\s\S]*?<\/script>/g, "")
  .replace(/<link\b[^>]*rel="modulepreload"[^>]*>/g, "")
  .replace(/(href|src)="\/assets\//g, '$1="assets/')
  .replace(/ crossorigin(="[^"]*")?/g, "") // a file of its own directory needs no CORS
  .replace(/ src="blob:[^"]*"/g, "");
writeFileSync(join(snapshotDir, "index.html"), snapshot);
const snapshotUrl = pathToFileURL(join(snapshotDir, "index.html")).href;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const results = { snapshot: { fcp: [], card: [] } };
for (const [label] of apps) results[label] = { fcp: [], card: [] };
await coldStart(baseline, [snapshotUrl]); // warms the file cache like the run above did for the app
for (let i = 0; i < rounds; i += 1) {
  for (const [name, binary, args] of [["snapshot", baseline, [snapshotUrl]], ...apps.map(([l, a]) => [l, a, []])]) {
    const r = await coldStart(binary, args);
    results[name].fcp.push(r.fcp);
    results[name].card.push(r.card);
    await sleep(300);
  }
}
stopDriver();

const list = (xs) => xs.map((x) => x.toFixed(0)).join(", ");
const line = (label, xs) => `  ${label.padEnd(16)} ${median(xs).toFixed(0).padStart(5)} ms   [${list(xs)}]`;
const report = (what, goal) => {
  const base = median(results.snapshot[what]);
  for (const [label] of apps) {
    console.log(line(label, results[label][what]));
    console.log(`    ratio to the snapshot ${(median(results[label][what]) / base).toFixed(2)} (goal at most ${goal})`);
  }
  console.log(line("static snapshot", results.snapshot[what]));
};
console.log(`cold start from the launch request, median of ${rounds} alternating rounds:`);
console.log("first contentful paint");
report("fcp", "1.15");
console.log(`first theme card (library of ${order.length} themes, half local)`);
report("card", "1.30");
