// Two theme covers clicked in quick succession in the application's window: the cover of a theme
// with 16 MiB of artwork, then 50 ms later the cover of a theme with small artwork. Once a studio
// opens, the user types into its name field. Each round then waits until the large read has surely
// answered and notes which theme the studio ends on and whether the typed text is still there.
// Two ways of clicking, each in every round:
// - "pointer": pointer input through the web view's automation, with a pause of 50 ms between the
//   clicks. While the large answer passes from the shell into the page, the web view holds further
//   input back, so the second click often reaches the page only after that answer, and not at all
//   when the studio replaced the library between its press and its release: the figures say in how
//   many rounds the page received both.
// - "page": the two clicks dispatched by a timer of the page itself, 50 ms apart, so that the
//   second always comes before the large answer.
// Usage (under xvfb-run and dbus-run-session, with HOME a fresh directory):
//   node studio_requests.mjs DATA_DIR ROUNDS LABEL=APP...
// The builds take their turns in the same rounds, so that two versions meet the same load; each
// round starts each build anew.
import { execFileSync } from "node:child_process";
import { randomFillSync } from "node:crypto";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { gradientPng, plantWebTheme, rgbPng } from "../../tests/app/support/library.mjs";
import { startDriver } from "../../tests/app/support/driver.mjs";

const require = createRequire(join(dirname(fileURLToPath(import.meta.url)), "../../tests/app/"));
const { By, Capabilities, WebDriver, error } = require("selenium-webdriver");
const { Executor, HttpClient } = require("selenium-webdriver/http");

const [dataDir, roundsText, ...labelled] = process.argv.slice(2);
const rounds = Number(roundsText);
const apps = labelled.map((text) => text.split(/=(.*)/s).slice(0, 2));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const MAX_ARTWORK = 16 * 1024 * 1024;
// Noise does not compress: stored as it is, 2560 by 2183 pixels come just under 16 MiB.
const LARGE = { id: "large-artwork", name: "大幅画作", width: 2560, height: 2183 };
const SMALL = { id: "small-artwork", name: "小幅画作" };
const TYPED = "·改";

const largePng = rgbPng(LARGE.width, LARGE.height, (row) => randomFillSync(row), 0);
if (largePng.length > MAX_ARTWORK) throw new Error(`the large artwork has ${largePng.length} bytes`);
const themes = join(dataDir, "themes");
plantWebTheme(themes, { ...LARGE, png: largePng });
plantWebTheme(themes, { ...SMALL, png: gradientPng(3) });

const { url, stop: stopDriver } = await startDriver();

const which = (key) =>
  key.startsWith(`edit-${SMALL.id}-`) ? "last" : key.startsWith(`edit-${LARGE.id}-`) ? "first" : key || "none";
const coverSelector = (theme) => `button[aria-label="定制${theme.name}主题"]`;
const studioKey = (driver) =>
  driver.executeScript("return document.querySelector('.theme-studio')?.dataset.studioKey ?? ''");

// An element found by a query can be replaced by the page before it is used: asked again then.
async function retried(work) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return await work();
    } catch (failure) {
      if (attempt >= 5 || !(failure instanceof error.StaleElementReferenceError)) throw failure;
    }
  }
}

// Waits for an element by asking the document itself, which a change of the page never trips up.
const present = (driver, selector, ms = 60000) =>
  driver.wait(() => driver.executeScript("return document.querySelector(arguments[0]) !== null", selector), ms);

// The library with both covers drawn, no studio and no toast; notes from here on which covers
// the page receives clicks on.
async function showLibrary(driver) {
  await retried(() => driver.findElement(By.css('button[aria-label="我的主题"]')).click());
  for (const theme of [LARGE, SMALL]) {
    await present(driver, `${coverSelector(theme)} img`);
  }
  await driver.executeScript(`
    document.querySelector(".toast-close")?.click();
    window.__coversClicked = [];
    window.__noteCover ??= (event) => {
      const cover = event.target.closest?.("button.library-artwork");
      if (cover) window.__coversClicked.push(cover.getAttribute("aria-label"));
    };
    document.addEventListener("click", window.__noteCover, true);`);
}

// Milliseconds from a click on the large cover to its studio, with nothing else running.
async function largeAlone(driver) {
  await showLibrary(driver);
  const start = Date.now();
  await retried(() => driver.findElement(By.css(coverSelector(LARGE))).click());
  await driver.wait(async () => which(await studioKey(driver)) === "first", 60000);
  return Date.now() - start;
}

const CLICK_IN_PAGE = `
  const [first, last] = arguments;
  document.querySelector(first).click();
  setTimeout(() => document.querySelector(last)?.click(), 50);`;

const FINAL = `return { key: document.querySelector(".theme-studio")?.dataset.studioKey ?? "",
  name: document.querySelector(".studio-controls label.field input")?.value ?? "",
  toast: document.querySelector(".toast-text")?.textContent ?? "",
  clicked: window.__coversClicked };`;

async function round(driver, way, settle) {
  await showLibrary(driver);
  if (way === "pointer") {
    const [large, small] = await Promise.all([LARGE, SMALL].map((t) => driver.findElement(By.css(coverSelector(t)))));
    await driver.actions().move({ origin: large }).click().pause(50).move({ origin: small }).click().perform();
  } else {
    await driver.executeScript(CLICK_IN_PAGE, coverSelector(LARGE), coverSelector(SMALL));
  }
  const clicked = Date.now();
  // The user types as soon as a studio shows.
  await present(driver, ".theme-studio");
  const typedInto = which(await studioKey(driver));
  await retried(() => driver.findElement(By.css(".studio-controls label.field input")).sendKeys(TYPED));
  const left = settle - (Date.now() - clicked);
  if (left > 0) await sleep(left);
  const { key, name, toast, clicked: covers } = await driver.executeScript(FINAL);
  return {
    endedOn: which(key),
    typedInto,
    typedKept: name.endsWith(TYPED),
    bothReached: covers.length === 2,
    toast,
  };
}

// One running instance at a time, as the application allows: each round launches each build anew.
const identifier = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../config/identifier"), "utf8").trim();
const DBUS = ["--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus"];
const instanceRuns = () =>
  execFileSync("gdbus", ["call", "--session", ...DBUS, "--method", "org.freedesktop.DBus.NameHasOwner", identifier], {
    encoding: "utf8",
  }).includes("true");

async function launch(binary) {
  for (let i = 0; i < 100 && instanceRuns(); i += 1) await sleep(100);
  const caps = new Capabilities({ "webkitgtk:browserOptions": { binary, args: [] } });
  const driver = await WebDriver.createSession(new Executor(new HttpClient(url)), caps);
  await present(driver, "aside.icon-rail", 30000);
  return driver;
}

const WAYS = ["pointer", "page"];
const sessions = apps.map(([label, binary]) => ({
  label,
  binary,
  alone: [],
  settle: 0,
  results: Object.fromEntries(WAYS.map((way) => [way, []])),
}));
try {
  for (let i = 0; i < rounds; i += 1) {
    for (const session of sessions) {
      const driver = await launch(session.binary);
      try {
        if (i === 0) {
          for (let n = 0; n < 3; n += 1) session.alone.push(await largeAlone(driver));
          // Three times the slowest lone read, and at least two seconds: the late answer has come by then.
          session.settle = Math.max(2000, 3 * Math.max(...session.alone));
        }
        for (const way of WAYS) session.results[way].push(await round(driver, way, session.settle));
      } finally {
        await driver.quit();
      }
    }
  }
} finally {
  stopDriver();
}

const mib = (largePng.length / 1048576).toFixed(2);
console.log(`two covers clicked 50 ms apart (artwork of ${mib} MiB, then small artwork), ${rounds} rounds:`);
for (const { label, alone, settle, results } of sessions) {
  console.log(`  ${label} (the large cover alone to its studio: ${alone.join(", ")} ms; each round watched ${settle} ms)`);
  for (const way of WAYS) {
    const list = results[way];
    const count = (test) => list.filter(test).length;
    const reached = list.filter((r) => r.bothReached);
    console.log(`    ${way}: ended on the theme clicked last in ${count((r) => r.endedOn === "last")} of ${rounds}`);
    console.log(
      `      both clicks reached the covers in ${reached.length}; of those ended on the last in ` +
        `${reached.filter((r) => r.endedOn === "last").length}`,
    );
    console.log(`      typed text still in the studio in ${count((r) => r.typedKept)} of ${rounds}`);
    const described = (r) =>
      `${r.endedOn}${r.bothReached ? "" : " (one click)"}, typed into ${r.typedInto}${r.typedKept ? "" : " (lost)"}`;
    console.log(`      rounds: ${list.map(described).join("; ")}`);
    console.log(`      final toasts: ${[...new Set(list.map((r) => `"${r.toast}"`))].join(", ")}`);
  }
}
