// Launches of the built application that meet a running instance at awkward moments: while its page
// is still starting, after GLib-looking arguments, while it is stopped; and a start-up that cannot
// create its threads.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, execFileSync, spawn, spawnSync } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { Capabilities, WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";
import { nativeWindows, sleep, startDriver } from "./support/driver.mjs";

const app = process.env.KT_APP;
assert.ok(app, "KT_APP names the application's test build");

const here = dirname(fileURLToPath(import.meta.url));
const identifier = readFileSync(resolve(here, "../../config/identifier"), "utf8").trim();
const link = (themeId) =>
  `veruriruraz://install/${themeId}?source=https%3A%2F%2Fthemes.example%2F${themeId}.json`;

const busNameOwned = () =>
  execFileSync(
    "gdbus",
    ["call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
      "--method", "org.freedesktop.DBus.NameHasOwner", identifier],
    { encoding: "utf8" },
  ).includes("true");

// Each test starts its own running instance: the one before must be gone.
const waitUntilNoInstance = async () => {
  for (let i = 0; i < 100 && busNameOwned(); i += 1) await sleep(100);
  assert.equal(busNameOwned(), false, "an earlier instance still holds the bus name");
};

const nativeWindowCount = () => nativeWindows().length;

const waitFor = async (condition, ms, what) => {
  const end = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await sleep(100);
  }
};

/** Runs a launch to its end, or kills it after `ms`: { code, signal, stderr, ms }. */
const runLaunch = async (args, ms = 20000, options = {}) => {
  const started = Date.now();
  const child = spawn(app, args, { stdio: ["ignore", "ignore", "pipe"], ...options });
  let stderr = "";
  child.stderr.on("data", (chunk) => {
    stderr += chunk;
  });
  const timer = setTimeout(() => child.kill("SIGKILL"), ms);
  const [code, signal] = await once(child, "exit");
  clearTimeout(timer);
  return { code, signal, stderr, ms: Date.now() - started };
};

/** A running instance started directly (no automation), ended by `stop`. */
const startInstance = async (args) => {
  await waitUntilNoInstance();
  const child = spawn(app, args, { stdio: "ignore" });
  return {
    child,
    stop: async () => {
      child.kill("SIGCONT");
      child.kill("SIGKILL");
      if (child.exitCode === null && child.signalCode === null) await once(child, "exit");
    },
  };
};

describe("theme links handed over while the page starts", () => {
  let webDriver;
  let driver;
  before(async () => {
    webDriver = await startDriver();
  });
  after(async () => {
    await driver?.quit();
    webDriver?.stop();
  });

  test("every link of a launch that follows the first closely reaches the page", async () => {
    await waitUntilNoInstance();
    // Later launches at spread moments after the first instance owns its bus name: before its
    // window exists, while its page loads, and once the page listens.
    const offsets = [0, 50, 150, 300, 500, 800, 1200, 2000];
    const ids = offsets.map((_, i) => `rapid-${i}`);
    const launches = (async () => {
      await promisify(execFile)("gdbus", ["wait", "--session", "--timeout", "20", identifier]);
      const started = Date.now();
      return Promise.all(
        offsets.map(async (offset, i) => {
          await sleep(offset - (Date.now() - started));
          return runLaunch([link(ids[i])]);
        }),
      );
    })();

    const caps = new Capabilities({ "webkitgtk:browserOptions": { binary: app, args: [] } });
    driver = await WebDriver.createSession(new Executor(new HttpClient(webDriver.url)), caps);
    const outcomes = await launches;
    assert.deepEqual(
      outcomes.map(({ code }) => code),
      offsets.map(() => 0),
      JSON.stringify(outcomes),
    );

    // The page asks about each link it receives, one at a time; the questions are declined.
    const asked = [];
    const end = Date.now() + 30000;
    while (asked.length < ids.length && Date.now() < end) {
      try {
        const dialog = await driver.switchTo().alert();
        const text = await dialog.getText();
        await dialog.dismiss();
        asked.push(text.match(/导入主题“([^”]+)”/)?.[1] ?? text);
      } catch {
        await sleep(100);
      }
    }
    assert.deepEqual([...asked].sort(), [...ids].sort());
    assert.equal(nativeWindowCount(), 1);
  });

  test("a link that arrives while the page has no listener goes to its next listener, once", async () => {
    // The page's own listener goes too: listener ids count from 1 in the window.
    for (let id = 1; id <= 20; id += 1) {
      await driver.executeAsyncScript(
        `const [id, done] = arguments;
         window.__KESTRO_SHELL__.unlisten("url-scheme://new-url", id).then(done, done);`,
        id,
      );
    }
    const launch = await runLaunch([link("kept-for-listener")]);
    assert.equal(launch.code, 0, JSON.stringify(launch));
    const received = await driver.executeAsyncScript(`
      const done = arguments[0];
      const shell = window.__KESTRO_SHELL__;
      const first = [];
      const second = [];
      shell.listen("url-scheme://new-url", (p) => first.push(p))
        .then(() => shell.listen("url-scheme://new-url", (p) => second.push(p)))
        .then(() => setTimeout(() => done({ first, second }), 300));`);
    assert.deepEqual(received, { first: [[link("kept-for-listener")]], second: [] });
  });
});

describe("launch edge cases", () => {
  test("arguments that GLib would read as its own open the window like any other", async () => {
    const primary = await startInstance(["--gapplication-service"]);
    try {
      await waitFor(() => nativeWindowCount() === 1, 20000, "the window of the first launch");
      for (const args of [["--gapplication-service"], ["--help"], []]) {
        const second = await runLaunch(args);
        assert.equal(second.code, 0, `${args}: ${JSON.stringify(second)}`);
      }
      assert.equal(primary.child.exitCode, null, "the running instance still runs");
      assert.equal(nativeWindowCount(), 1);
    } finally {
      await primary.stop();
    }
  });

  test("with the running instance stopped, a launch gives up within seconds: 101", async () => {
    const primary = await startInstance([]);
    try {
      await waitFor(() => nativeWindowCount() === 1, 20000, "the window of the first launch");
      primary.child.kill("SIGSTOP");
      // GLib's own default is 25 seconds; the launch must end well before that.
      const second = await runLaunch([link("stopped")], 15000);
      assert.equal(second.signal, null, `the launch was still waiting after 15 s: ${second.stderr}`);
      assert.equal(second.code, 101, JSON.stringify(second));
      // The toolkit may say more before it (a missing accessibility bus); the product's own
      // message is the last word.
      assert.match(
        second.stderr,
        /(^|\n)error while running Kestro Theme: the running Kestro Theme does not answer\n$/,
      );
    } finally {
      await primary.stop();
    }
  });

  test("a start-up that cannot create its threads ends with 101 and the product's message", (t) => {
    // Sanitizer builds reserve their shadow memory at start and cannot run under a small limit.
    if (execFileSync("ldd", [app], { encoding: "utf8" }).includes("libasan")) {
      t.skip("sanitizer build");
      return;
    }
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    // Without a display a start-up that gets through its threads ends at the display. Under a
    // tight limit the system's libraries may already fail while they are loaded (GLib aborts,
    // WebKit's allocator traps), before the application's first line runs: the loader's trace
    // tells whether the run reached the application at all.
    const traces = mkdtempSync(join(tmpdir(), "kt-start-"));
    t.after(() => rmSync(traces, { recursive: true, force: true }));
    const start = (kib) => {
      const trace = join(traces, `${kib}`);
      const run = spawnSync(
        "bash",
        ["-c", `ulimit -v ${kib}; LD_DEBUG=libs LD_DEBUG_OUTPUT="$1" exec "$0"`, app, trace],
        { env, encoding: "utf8" },
      );
      const loaded = readdirSync(traces)
        .filter((name) => name.startsWith(`${kib}.`))
        .some((name) =>
          readFileSync(join(traces, name), "utf8").includes(`transferring control: ${app}\n`),
        );
      return { kib, started: loaded, status: run.status, signal: run.signal, stderr: run.stderr };
    };
    const reachesDisplay = (run) => run.status === 101 && run.stderr.includes("cannot open display");
    // The lowest limit (in 16 MiB steps) at which the start-up gets as far as the display, then
    // every 2 MiB below it down to where the libraries cannot even be loaded.
    let upper = 2 * 1024 * 1024;
    const unbound = start(upper);
    assert.ok(
      unbound.started && reachesDisplay(unbound),
      "the start-up reaches the display with 2 GiB",
    );
    while (upper > 128 * 1024 && reachesDisplay(start(upper - 16 * 1024))) upper -= 16 * 1024;
    const runs = [];
    for (let kib = upper - 2 * 1024; kib > upper - 256 * 1024; kib -= 2 * 1024) runs.push(start(kib));

    const aborted = runs.filter(
      (run) => run.started && (run.signal === "SIGABRT" || run.status === 134),
    );
    assert.deepEqual(aborted, []);
    const threadFailures = runs.filter((run) => run.status === 101 && !reachesDisplay(run));
    assert.ok(threadFailures.length > 0, JSON.stringify(runs.slice(0, 8)));
    for (const run of threadFailures) {
      assert.match(
        run.stderr,
        /^(error while running Kestro Theme: .*|unable to create thread with 8MiB stack: .*)\n$/,
        JSON.stringify(run),
      );
    }
  });
});
