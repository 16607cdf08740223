// What everything that drives the application's window shares (its tests, the benchmarks and the
// README's pictures): the WebKitWebDriver process, the application's sessions, calls through the
// page's script bridge and screenshots. WebDriver's locators and conditions come from here too, so
// that a script outside this package needs no WebDriver client of its own.
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { Capabilities, WebDriver, error } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";

export { By, until } from "selenium-webdriver";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The display's window tree as xwininfo prints it. xwininfo gives up on the whole walk (BadDrawable)
// when a window closes while it is read, a tooltip or a popup of any client: asked again, it reads
// the tree as it is now. Up to `attempts` walks.
const windowTree = (attempts) => {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8", stdio: "pipe" });
    } catch (failure) {
      if (attempt >= attempts) throw failure;
    }
  }
};

// The application's top-level windows on the X display, as the display server sees them.
export const nativeWindows = (attempts = 5) =>
  windowTree(attempts)
    .split("\n")
    .map((line) => line.match(/^\s+(0x[0-9a-f]+) "Kestro Theme": .* (\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s/))
    .filter(Boolean)
    .map(([, id, w, h, x, y]) => ({ id, width: +w, height: +h, x: +x, y: +y }));

export const freePort = async () => {
  const server = createServer().listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  return port;
};

/**
 * Starts WebKitWebDriver; the applications it launches inherit `env` (the home directory above
 * all). Answers { url, stop }.
 */
export const startDriver = async (env = process.env) => {
  const port = await freePort();
  const child = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: "ignore", env });
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i += 1) {
    try {
      if ((await fetch(`${url}/status`)).ok) return { url, stop: () => child.kill() };
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  child.kill();
  throw new Error("WebKitWebDriver did not start");
};

/**
 * Waits up to `ms` until the window shows the application's page with its script bridge; with
 * `replaced` (a property set on the window of the document a load replaces), a new document of it.
 */
export const waitForPage = (driver, ms, replaced = null) =>
  driver.wait(async () => {
    try {
      return await driver.executeScript(
        `return document.readyState === 'complete' && !!window.__KESTRO_SHELL__ &&
           !(arguments[0] && window[arguments[0]])`,
        replaced,
      );
    } catch (failure) {
      // The page asks only once it has started, bridge included.
      if (failure instanceof error.UnexpectedAlertOpenError) return true;
      // A poll that reached the document the load replaces is answered by none: ask again.
      if (failure instanceof error.NoSuchFrameError) return false;
      throw failure;
    }
  }, ms);

/** A WebDriver session on a new launch of the application `app` with the launch arguments `args`. */
export const startApp = async (driverUrl, app, args) => {
  // A page launched with a theme link may ask its question before the wait below is done. The
  // question is the test's to answer, so an open one must stay open rather than be dismissed.
  const caps = new Capabilities({
    "webkitgtk:browserOptions": { binary: app, args },
    unhandledPromptBehavior: "ignore",
  });
  const driver = await WebDriver.createSession(new Executor(new HttpClient(driverUrl)), caps);
  await waitForPage(driver, 10000);
  return driver;
};

/** Calls the script bridge in the page; the outcome as {resolved} or {rejected}. */
export const invoke = (driver, cmd, args) =>
  driver.executeAsyncScript(
    `const [cmd, args, done] = arguments;
     window.__KESTRO_SHELL__.invoke(cmd, args).then(
       (value) => done({ resolved: value === undefined ? null : value }),
       (error) => done({ rejected: error }));`,
    cmd,
    args,
  );

/**
 * Saves a PNG screenshot of the window's page to `file` once the page's images are decoded and two
 * frames have been drawn, so that it shows what was just done (the sanitizer build draws slowly).
 */
export const screenshot = async (driver, file) => {
  await driver.executeAsyncScript(`
    const done = arguments[0];
    Promise.all([...document.images].map((image) => image.decode().catch(() => undefined))).then(() =>
      requestAnimationFrame(() => requestAnimationFrame(() => done())));`);
  writeFileSync(file, await driver.takeScreenshot(), "base64");
};
