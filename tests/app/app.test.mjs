// The built application as a user meets it: started under Xvfb and a D-Bus session, driven through
// its real window and web view by WebKitWebDriver.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { createServer } from "node:http";
import { until } from "selenium-webdriver";
import { invoke, nativeWindows, sleep, startApp as launch, startDriver, waitForPage } from "./support/driver.mjs";

const app = process.env.KT_APP;
assert.ok(app, "KT_APP names the application's test build");

const FIRST_LINK = "veruriruraz://install/aurora-night?source=https%3A%2F%2Fthemes.example%2Fa.json";
const SECOND_LINK = "veruriruraz://install/dawn?source=https%3A%2F%2Fthemes.example%2Fd.json";

let webDriver;

before(async () => {
  webDriver = await startDriver();
});

after(() => webDriver?.stop());

const startApp = (args) => launch(webDriver.url, app, args);

// The page asks before it imports a linked theme; these tests are about the shell, so the
// question is declined.
const declineImport = async (driver, themeId) => {
  await driver.wait(until.alertIsPresent(), 10000);
  const dialog = await driver.switchTo().alert();
  assert.match(await dialog.getText(), new RegExp(`^确认从以下 HTTPS 清单导入主题“${themeId}”吗？`));
  await dialog.dismiss();
};

const notAllowed = (name) =>
  `shell command ${name} is not allowed by the permission grant of window \`main\``;

describe("launched with a theme link", () => {
  let driver;
  before(async () => {
    driver = await startApp([FIRST_LINK]);
    await declineImport(driver, "aurora-night");
    // Read back by the next launch: the web view's storage is persistent.
    await driver.executeScript("localStorage.setItem('kt-persisted', 'kept')");
  });
  after(async () => driver?.quit());

  test("the window is titled, sized, centred and has its icon", async () => {
    assert.equal(await driver.getTitle(), "Kestro Theme");
    const [window, ...others] = nativeWindows();
    assert.deepEqual(others, []);
    assert.deepEqual([window.width, window.height], [1280, 820]);
    // Centred on the 1600 by 1000 virtual screen.
    assert.deepEqual([window.x, window.y], [160, 90]);
    const icon = execFileSync("xprop", ["-id", window.id, "_NET_WM_ICON"], { encoding: "utf8" });
    assert.match(icon, /Icon \(32 x 32\)/);
  });

  test("the window keeps its minimum size", async () => {
    const rect = await driver.manage().window().getRect();
    assert.deepEqual([rect.width, rect.height], [1280, 820]);
    await driver.manage().window().setRect({ width: 600, height: 400 });
    const shrunk = await driver.manage().window().getRect();
    assert.ok(shrunk.width >= 1040 && shrunk.height >= 700, JSON.stringify(shrunk));
  });

  test("the page loads under the policy and an injected inline script does not run", async () => {
    const page = await driver.executeAsyncScript(`
      const done = arguments[0];
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
      const s = document.createElement("script");
      s.textContent = "window.__injected = true";
      document.head.appendChild(s);
      setTimeout(() => done({
        root: !!document.getElementById("root"),
        lang: document.documentElement.lang,
        styled: getComputedStyle(document.body).margin === "0px",
        injected: window.__injected === true,
        violations,
      }), 200);`);
    assert.equal(page.root, true);
    assert.equal(page.lang, "zh-CN");
    assert.equal(page.injected, false);
    assert.ok(page.violations.some((d) => d.startsWith("script-src")), JSON.stringify(page));
  });

  test("images and requests outside the policy are blocked; data and blob images load", async () => {
    const outcome = await driver.executeAsyncScript(`
      const done = arguments[0];
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
      const load = (src) => new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve("loaded");
        img.onerror = () => resolve("failed");
        img.src = src;
      });
      const pixel = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
      const bytes = Uint8Array.from(atob(pixel), (c) => c.charCodeAt(0));
      const blob = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
      Promise.all([
        load("data:image/png;base64," + pixel),
        load(blob),
        load("https://elsewhere.example/a.png"),
        fetch("https://elsewhere.example/data.json").then(() => "fetched", () => "refused"),
      ]).then((results) => setTimeout(() => done({ results, violations }), 100));`);
    assert.deepEqual(outcome.results, ["loaded", "loaded", "failed", "refused"]);
    assert.ok(outcome.violations.includes("img-src"), JSON.stringify(outcome));
    assert.ok(outcome.violations.includes("connect-src"), JSON.stringify(outcome));
  });

  test("a command call makes the round trip to the native side", async () => {
    const manifest = {
      schemaVersion: 1,
      id: "aurora-night",
      name: "Aurora Night",
      author: { name: "Mira Chen", url: "https://themes.example/mira" },
      license: { name: "CC BY 4.0", redistributionAllowed: true },
      artwork: {
        url: "https://cdn.themes.example/aurora.png",
        mime: "image/png",
        bytes: 1048576,
        width: 2560,
        height: 1440,
        sha256: "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",
      },
      appearance: "dark",
      visualPreset: "immersive-gallery",
      art: { focusX: 0.3, focusY: 0.7, portraitFocusX: 0.5, portraitFocusY: 0.25, safeArea: "left", taskMode: "focus" },
      compatibility: { platforms: ["macos", "windows"], minDesktopVersion: "0.2.4", engineRevision: "a1b2c3d" },
    };
    const good = await invoke(driver, "validate_theme_manifest", { json: JSON.stringify(manifest) });
    assert.deepEqual(good, { resolved: manifest });

    const bad = await invoke(driver, "validate_theme_manifest", { json: "{" });
    assert.equal(bad.rejected?.code, "INVALID_MANIFEST_JSON", JSON.stringify(bad));
    assert.equal(typeof bad.rejected.message, "string");
    const missing = await invoke(driver, "validate_theme_manifest", {});
    assert.equal(
      missing.rejected,
      "invalid args `json` for command `validate_theme_manifest`: " +
        "command validate_theme_manifest missing required key json",
    );
  });

  test("unknown commands are refused by name as sent", async () => {
    for (const name of ["Validate_theme_manifest", "engine_status ", "shell|no_such_command"]) {
      assert.deepEqual(await invoke(driver, name, {}), { rejected: `Command ${name} not found` });
    }
  });

  test("shell commands outside the grant are refused", async () => {
    const cases = [
      ["shell|set_window_title", { title: "x" }],
      ["shell|open_path", { path: "/etc/passwd" }],
      ["shell|register_url_scheme", { scheme: "veruriruraz" }],
    ];
    for (const [name, args] of cases) {
      assert.deepEqual(await invoke(driver, name, args), { rejected: notAllowed(name) });
    }
    assert.deepEqual(await invoke(driver, "shell|app_version", {}), { resolved: "0.2.4" });
  });

  test("the URL opener refuses everything but https", async () => {
    for (const url of ["http://example.com/", "mailto:someone@example.com", "file:///etc/passwd"]) {
      const outcome = await invoke(driver, "shell|open_url", { url });
      assert.equal(typeof outcome.rejected, "string", `${url}: ${JSON.stringify(outcome)}`);
      assert.match(outcome.rejected, /not allowed by the opener's scope https:\/\/\*/);
    }
    const noUrl = await invoke(driver, "shell|open_url", {});
    assert.match(noUrl.rejected, /^invalid args `url` for command `shell\|open_url`/);
  });

  test("the link of the first launch is in the launch-URL list", async () => {
    assert.deepEqual(await invoke(driver, "shell|launch_urls", {}), { resolved: [FIRST_LINK] });
  });

  test("a second launch exits with 0, opens no window and its link arrives as an event", async () => {
    const id = await driver.executeAsyncScript(`
      const done = arguments[0];
      window.__received = [];
      window.__KESTRO_SHELL__.listen("url-scheme://new-url", (p) => window.__received.push(p)).then(done);`);
    assert.equal(typeof id, "number");

    const second = spawn(app, [SECOND_LINK], { stdio: "ignore" });
    const [code] = await Promise.race([
      once(second, "exit"),
      sleep(10000).then(() => ["timed out"]),
    ]);
    assert.equal(code, 0);
    await declineImport(driver, "dawn");

    await driver.wait(() => driver.executeScript("return window.__received.length > 0"), 5000);
    assert.deepEqual(await driver.executeScript("return window.__received"), [[SECOND_LINK]]);
    assert.equal((await driver.getAllWindowHandles()).length, 1);
    assert.equal(nativeWindows().length, 1);

    // After unlistening, a further launch's link no longer reaches the handler.
    assert.deepEqual(
      await invoke(driver, "shell|unlisten", { event: "url-scheme://new-url", id }),
      { resolved: null },
    );
    const third = spawn(app, [FIRST_LINK], { stdio: "ignore" });
    assert.deepEqual(await once(third, "exit"), [0, null]);
    await sleep(300);
    assert.equal(await driver.executeScript("return window.__received.length"), 1);
  });
});

describe("launched without a theme link", () => {
  let driver;
  before(async () => {
    driver = await startApp([]);
  });
  after(async () => driver?.quit());

  test("local storage written by the previous launch is still there", async () => {
    assert.equal(await driver.executeScript("return localStorage.getItem('kt-persisted')"), "kept");
  });

  test("the launch-URL list is null", async () => {
    assert.deepEqual(await invoke(driver, "shell|launch_urls", {}), { resolved: null });
  });

  test("a malformed or over-deep message is refused and the application goes on", async () => {
    const deep = 100000;
    const cases = [
      ["nested 100,000 deep", `{"cmd":"validate_theme_manifest","args":${"[".repeat(deep)}${"]".repeat(deep)}}`],
      ["deep in a member the command ignores", `{"cmd":"shell|app_version","args":{"x":${"{\"a\":".repeat(deep)}1${"}".repeat(deep)}}}`],
      ["no JSON", "{"],
      ["no object", "[]"],
      ["no command name", '{"args":{}}'],
      ["a command name that is no string", '{"cmd":7}'],
    ];
    for (const [what, text] of cases) {
      const answer = await driver.executeAsyncScript(
        `const [text, done] = arguments;
         window.webkit.messageHandlers.kestro.postMessage(text).then(done, (e) => done("error " + e));`,
        text,
      );
      assert.equal(answer, '0"invalid IPC message"', what);
    }
    const notText = await driver.executeAsyncScript(`
      const done = arguments[0];
      window.webkit.messageHandlers.kestro.postMessage({ cmd: "shell|app_version" }).then(done);`);
    assert.equal(notText, '0"invalid IPC message"');
    assert.deepEqual(await invoke(driver, "shell|app_version", {}), { resolved: "0.2.4" });
  });
});

describe("the window's page", () => {
  let driver;
  before(async () => {
    driver = await startApp([]);
  });
  after(async () => driver?.quit());

  test("the window cannot be navigated away from the application's page", async () => {
    // A page elsewhere that, were it ever shown, would post a message deep enough to break a
    // recursive reader.
    const requests = [];
    const server = createServer((request, response) => {
      requests.push(request.url);
      response.setHeader("Content-Type", "text/html");
      response.end(`<title>elsewhere</title><script>
        const deep = 100000;
        window.webkit?.messageHandlers?.kestro?.postMessage(
          '{"cmd":"engine_status","args":' + "[".repeat(deep) + "]".repeat(deep) + "}");
      </script>`);
    });
    server.listen(0, "127.0.0.1");
    await once(server, "listening");
    const elsewhere = `http://127.0.0.1:${server.address().port}`;
    const page = await driver.getCurrentUrl();
    assert.match(page, /^kestro:\/\/localhost\//);
    try {
      const attempts = [
        ["location", `location.href = "${elsewhere}/location"`],
        ["replace", `location.replace("${elsewhere}/replace")`],
        ["link", `const a = document.createElement("a"); a.href = "${elsewhere}/link";
                  document.body.appendChild(a); a.click(); a.remove()`],
        ["form", `const f = document.createElement("form"); f.action = "${elsewhere}/form";
                  document.body.appendChild(f); f.submit(); f.remove()`],
        ["new window", `window.open("${elsewhere}/window")`],
        ["link to a new window", `const a = document.createElement("a"); a.href = "${elsewhere}/blank";
                  a.target = "_blank"; document.body.appendChild(a); a.click(); a.remove()`],
        ["data document", `location.href = "data:text/html,<p>elsewhere</p>"`],
      ];
      for (const [what, script] of attempts) {
        await driver.executeScript(script);
        await sleep(400);
        assert.equal(await driver.getCurrentUrl(), page, what);
        assert.deepEqual(await invoke(driver, "shell|app_version", {}), { resolved: "0.2.4" }, what);
      }
      assert.deepEqual(requests, []);
      assert.equal((await driver.getAllWindowHandles()).length, 1);
      assert.equal(nativeWindows().length, 1);
      // Reloading the application's own page stays allowed.
      // The reload starts on the page's next task, after this call has had its answer: started
      // within the call, it can replace the document before that document has answered.
      await driver.executeScript("window.__replaced = true; setTimeout(() => location.reload())");
      await waitForPage(driver, 10000, "__replaced");
      assert.equal(await driver.getCurrentUrl(), page);
    } finally {
      server.close();
    }
  });
});

describe("start-up failures", () => {
  test("without a display the shell cannot be built: status 101 and the product's message", async () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const child = spawn(app, [], { env, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (chunk) => {
      stderr += chunk;
    });
    const [code] = await once(child, "exit");
    assert.equal(code, 101);
    assert.match(stderr, /^error while running Kestro Theme: /m);
  });
});
