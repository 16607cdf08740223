// The page frame and the settings view in the built application, with the shipped engine working in
// a home directory of this file's own (the simulated host's state lives there). Saves screenshots
// of both views in both looks to build/app-screenshots (or KT_SCREENSHOTS).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { By, until } from "selenium-webdriver";
import { screenshot as saveScreenshot, startApp, startDriver } from "./support/driver.mjs";

const app = process.env.KT_APP;
assert.ok(app, "KT_APP names the application's test build");

const here = dirname(fileURLToPath(import.meta.url));
const shots = process.env.KT_SCREENSHOTS ?? resolve(here, "../../build/app-screenshots");
const home = mkdtempSync(join(tmpdir(), "kt-frame-home-"));
const stateFile = join(home, ".kestro", "kestro-host.state");
const installedCopy = join(home, ".kestro", "kestro-nimbrel-skin-studio");

// Engine scripts run under the sanitizer build take their time.
const PATIENCE = 20000;

let webDriver;
let driver;

before(async () => {
  mkdirSync(shots, { recursive: true });
  webDriver = await startDriver({ ...process.env, HOME: home });
  driver = await startPage();
});

after(async () => {
  await driver?.quit();
  webDriver?.stop();
  rmSync(home, { recursive: true, force: true });
});

// The application with its page drawn: React draws the frame after the document's load event.
const startPage = async () => {
  const started = await startApp(webDriver.url, app, []);
  await started.wait(until.elementLocated(By.css("aside.icon-rail")), PATIENCE);
  return started;
};

const restart = async () => {
  await driver.quit();
  driver = null;
  driver = await startPage();
};

const buttonNamed = (name) => driver.findElement(By.css(`button[aria-label="${name}"]`));
const buttonReading = (text) => driver.findElement(By.xpath(`//button[normalize-space()="${text}"]`));
const lookButton = () => driver.findElement(By.css('button[aria-label^="外观："]'));
const pageLook = () => driver.executeScript("return document.documentElement.dataset.appearance");
const systemLook = () =>
  driver.executeScript("return matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light'");
const storedLook = () => driver.executeScript("return localStorage.getItem('kestro-theme-appearance')");

const toastText = async () => {
  const toasts = await driver.findElements(By.css(".toast-text"));
  return toasts.length === 0 ? null : toasts[0].getText();
};

const waitForToast = async (expected) => {
  try {
    await driver.wait(async () => (await toastText()) === expected, PATIENCE);
  } catch {
    assert.equal(await toastText(), expected);
  }
};

const closeToast = async () => {
  if ((await toastText()) !== null) {
    await buttonNamed("关闭提示").click();
  }
};

// The busy flag is off again once the engine card's button can be pressed.
const waitUntilIdle = () =>
  driver.wait(until.elementIsEnabled(driver.findElement(By.css(".settings-page .primary-button"))), PATIENCE);

const engineLine = () => driver.findElement(By.css(".settings-grid-new .setting-card:nth-child(2) p")).getText();

const screenshot = (name) => saveScreenshot(driver, join(shots, `${name}.png`));

const hostState = () => ({ text: readFileSync(stateFile, "utf8"), inode: statSync(stateFile).ino });

describe("the page frame", () => {
  test("start-up shows the library view beside the rail", async () => {
    const sections = await driver.findElements(By.css("main.market-content > section"));
    assert.equal(sections.length, 1);
    assert.equal(await sections[0].getAttribute("class"), "library-page page-pad page-scroll");
    assert.equal(await driver.findElement(By.css(".library-page h1")).getText(), "我的主题");

    const nav = await driver.findElements(By.css('aside.icon-rail nav[aria-label="主导航"] button'));
    const names = await Promise.all(nav.map((b) => b.getAttribute("aria-label")));
    assert.deepEqual(names, ["我的主题", "本地上传", "导入记录"]);
    assert.equal(await buttonNamed("我的主题").getAttribute("aria-current"), "page");
    assert.equal(await buttonNamed("设置").getAttribute("aria-current"), null);
    assert.equal(await buttonNamed("Kestro Theme 首页").isDisplayed(), true);
    assert.equal(await lookButton().getAttribute("aria-label"), "外观：跟随系统");
    assert.equal(await pageLook(), await systemLook());
  });

  test("the look button cycles light, dark, system and stores each choice", async () => {
    const system = await systemLook();
    for (const [label, preference, look] of [
      ["浅色模式", "light", "light"],
      ["深色模式", "dark", "dark"],
      ["跟随系统", "system", system],
    ]) {
      await lookButton().click();
      assert.equal(await lookButton().getAttribute("aria-label"), `外观：${label}`);
      assert.equal(await lookButton().getAttribute("data-tooltip"), label);
      assert.equal(await pageLook(), look);
      assert.equal(await storedLook(), preference);
      if (preference !== "system") await screenshot(`frame-${look}`);
    }
  });

  test("the chosen look survives a restart", async () => {
    await lookButton().click();
    await lookButton().click();
    assert.equal(await storedLook(), "dark");
    await restart();
    assert.equal(await lookButton().getAttribute("aria-label"), "外观：深色模式");
    assert.equal(await pageLook(), "dark");
  });
});

describe("the studio", () => {
  // A host that the download rules refuse before any address is looked up: the import fails at once.
  const LINK = "veruriruraz://install/harbour?source=https%3A%2F%2Fthemes.localhost%2Fharbour.json";

  test("an import that ends while the user types in the studio leaves the studio and the typed name", async () => {
    await buttonNamed("本地上传").click();
    const name = driver.findElement(By.xpath('//label[contains(@class, "field")][contains(., "主题名称")]//input'));
    await name.clear();
    await name.sendKeys("港湾草稿");

    // A second launch hands its link to the running window, which asks before it imports.
    const second = spawn(app, [LINK], { stdio: "ignore", env: { ...process.env, HOME: home } });
    assert.deepEqual(await once(second, "exit"), [0, null]);
    await driver.wait(until.alertIsPresent(), PATIENCE);
    await driver.switchTo().alert().accept();
    await waitForToast("Local and private theme hosts are not allowed.");

    assert.equal(await driver.findElements(By.css(".theme-studio")).then((found) => found.length), 1);
    assert.equal(await name.getAttribute("value"), "港湾草稿");
    await buttonNamed("导入记录").click();
    const task = await driver.findElement(By.css("article.download-task"));
    assert.match(await task.getAttribute("class"), /\bfailed\b/);
  });
});

describe("the settings view", () => {
  test("before installation: install offered, restore disabled, the look in the segmented control", async () => {
    await buttonNamed("设置").click();
    await driver.findElement(By.css(".settings-page"));
    assert.equal(await buttonNamed("设置").getAttribute("aria-current"), "page");
    assert.equal(await buttonNamed("我的主题").getAttribute("aria-current"), null);
    await waitUntilIdle();
    assert.equal(await engineLine(), "首次使用前需要安装受管主题引擎。");
    assert.equal(await buttonReading("安装引擎").isEnabled(), true);
    assert.equal(await buttonReading("恢复官方外观").isEnabled(), false);
    assert.equal(await buttonReading("深色模式").getAttribute("aria-pressed"), "true");
    await screenshot("settings-dark");

    await buttonReading("浅色模式").click();
    assert.equal(await buttonReading("浅色模式").getAttribute("class"), "active");
    assert.equal(await buttonReading("深色模式").getAttribute("aria-pressed"), "false");
    assert.equal(await pageLook(), "light");
    assert.equal(await lookButton().getAttribute("aria-label"), "外观：浅色模式");
    await screenshot("settings-light");
  });

  test("installing the engine copies it into the home directory and reports it installed", async () => {
    await buttonReading("安装引擎").click();
    await waitForToast("Nimbrel Skin 引擎安装完成。");
    await driver.wait(until.elementLocated(By.xpath('//button[normalize-space()="重新安装引擎"]')), PATIENCE);
    await waitUntilIdle();
    assert.equal(await engineLine(), "引擎已安装，可以安全应用本地主题。");
    assert.equal(await buttonReading("恢复官方外观").isEnabled(), true);
    assert.ok(statSync(join(installedCopy, "scripts", "status-nimbrel-skin-macos.sh")).isFile());
  });

  test("restore while the host runs asks first; declining changes nothing and refreshes nothing", async () => {
    await closeToast();
    writeFileSync(
      stateFile,
      "running=true\nsession=active\ninjector=true\ntheme=Aurora Night\nstaged=\nrestarts=1\n",
    );
    const before = hostState();

    await buttonReading("恢复官方外观").click();
    await driver.wait(until.alertIsPresent(), PATIENCE);
    const dialog = await driver.switchTo().alert();
    assert.equal(await dialog.getText(), "恢复官方外观需要重启 Kestro，是否继续？");
    await dialog.dismiss();

    await waitUntilIdle();
    assert.equal(await toastText(), null);
    // The restore script rewrites the state file whole; it did not run.
    assert.deepEqual(hostState(), before);
    // The host now reports a themed session, but the status was not asked again.
    assert.equal(await engineLine(), "引擎已安装，可以安全应用本地主题。");
  });

  test("restore while the host runs, accepted: restarts the host with its official appearance", async () => {
    await buttonReading("恢复官方外观").click();
    await driver.wait(until.alertIsPresent(), PATIENCE);
    await (await driver.switchTo().alert()).accept();

    await waitForToast("已恢复官方外观。");
    await waitUntilIdle();
    const state = readFileSync(stateFile, "utf8");
    assert.match(state, /^running=true$/m);
    assert.match(state, /^session=inactive$/m);
    assert.match(state, /^theme=$/m);
    assert.match(state, /^restarts=2$/m);
    assert.equal(await engineLine(), "引擎已安装，可以安全应用本地主题。");
  });

  test("a failing engine shows the engine's own message in the toast", async () => {
    await closeToast();
    // A broken installed copy: its status script still counts as installed but fails, as the
    // engine's scripts do, with status 1 and an explanation on standard error.
    writeFileSync(
      join(installedCopy, "scripts", "status-nimbrel-skin-macos.sh"),
      "#!/bin/bash\nprintf 'Nimbrel Skin cannot read the host state.\\n' >&2\nexit 1\n",
    );
    await buttonReading("重新安装引擎").click();
    await waitForToast("Nimbrel Skin cannot read the host state.");
    await waitUntilIdle();
    assert.equal(await buttonReading("重新安装引擎").isEnabled(), true);
    await screenshot("settings-failure");
  });

  test("a failing engine that writes nothing still shows which operation failed, with its code", async () => {
    await closeToast();
    writeFileSync(join(installedCopy, "scripts", "status-nimbrel-skin-macos.sh"), "#!/bin/bash\nexit 1\n");
    await buttonReading("重新安装引擎").click();
    await waitForToast("安装引擎失败（ENGINE_OPERATION_FAILED）。");
    await waitUntilIdle();
  });
});
