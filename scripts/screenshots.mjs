// The README's pictures of the window (scripts/screenshots.sh): the library with a few themes, the
// studio on one of them and the settings view with the engine installed, in the dark look, at the
// window's default size.
// Usage (under xvfb-run and dbus-run-session, with HOME a fresh directory):
//   node scripts/screenshots.mjs APP HARNESS RESOURCES DATA_DIR OUT_DIR
// APP is the application's test build, HARNESS kestro-theme-ipc, RESOURCES the directory that holds
// resources/nimbrel-skin and DATA_DIR the application data directory of HOME.
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { By, screenshot, startApp, startDriver, until } from "../tests/app/support/driver.mjs";
import { dateInOrder, plantWebTheme, runHarness } from "../tests/app/support/library.mjs";
// The page's own palette generator: Node strips its types.
import { generatePalette } from "../web/src/studio/palette.ts";

const [app, harness, resources, dataDir, out] = process.argv.slice(2);
const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const home = process.env.HOME;
const PATIENCE = 20000;

const { window } = JSON.parse(readFileSync(join(root, "config/shell.json"), "utf8"));
const art = (name) => {
  const png = readFileSync(join(root, "web/src/templates/art", `${name}.png`));
  // The PNG header's width and height.
  return { png, width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
};

// A local theme as the studio saves it, with the template pictures that the page carries.
const local = (name, picture, accent, extra = {}) => {
  const { png } = art(picture);
  return {
    cmd: "save_local_theme",
    args: {
      draft: {
        revision: 1,
        name,
        eyebrow: "原创动漫 · Kestro Theme",
        headline: "我们该构建什么？",
        description: "用代码创造无限可能",
        focusX: 0.5,
        focusY: 0.5,
        safeArea: "left",
        palette: generatePalette(accent),
        ...extra,
      },
      imageBytes: [...png],
    },
  };
};

// The library, newest first: a local theme saved twice from one picture (one family of two
// versions), two imported themes (one light) and one more local theme; and the engine installed.
const themes = join(dataDir, "themes");
mkdirSync(themes, { recursive: true });
plantWebTheme(themes, { id: "aurora-night", name: "Aurora Night", ...art("starlight-journey") });
plantWebTheme(themes, {
  id: "harbour-morning",
  name: "Harbour Morning",
  ...art("pirate-ocean"),
  appearance: "light",
});
const [older, newer, rooftop, engine] = runHarness({
  home,
  harness,
  resources,
  calls: [
    local("暮光书房", "sunset-study", "#8a75e8"),
    local("暮光书房", "sunset-study", "#8a75e8", {
      description: "暮色窗景与安静创作时刻，人物位于右侧安全区。",
      portraitFocusX: 0.72,
      portraitFocusY: 0.34,
    }),
    local("夜城天台", "parasyte-rooftop", "#28a8c4"),
    { cmd: "install_engine", args: {} },
  ],
});
if (!engine.success) throw new Error(`the engine was not installed: ${engine.message}`);
dateInOrder(themes, [newer.id, older.id, "aurora-night", "harbour-morning", rooftop.id]);

const webDriver = await startDriver();
const driver = await startApp(webDriver.url, app, []);
try {
  await driver.wait(until.elementLocated(By.css("aside.icon-rail")), PATIENCE);
  const rect = await driver.manage().window().getRect();
  if (rect.width !== window.width || rect.height !== window.height) {
    throw new Error(`the window is ${rect.width} by ${rect.height}, not its default size`);
  }
  const button = (text) => driver.findElement(By.xpath(`//button[normalize-space()="${text}"]`));
  const rail = (name) => driver.findElement(By.css(`aside.icon-rail button[aria-label="${name}"]`));
  // Asks the document itself, which no redrawing of the page trips up.
  const shows = (condition) => driver.wait(() => driver.executeScript(`return ${condition}`), PATIENCE);
  // No hover or focus marks in the pictures, nor a tooltip still fading out: the pointer rests on
  // the empty middle of the rail.
  const shoot = async (name) => {
    await driver.executeScript("document.activeElement?.blur()");
    // A click moves the pointer without the driver noting it: a move to where the driver thinks it
    // already is would not take it off the button clicked last.
    const y = Math.round(window.height / 2);
    await driver.actions().move({ x: 8, y: y - 1 }).move({ x: 8, y }).perform();
    await shows(`document.getAnimations().every((a) =>
      a.playState !== "running" || a.effect?.getComputedTiming().iterations === Infinity)`);
    await screenshot(driver, join(out, `${name}.png`));
  };

  await rail("设置").click();
  await button("深色模式").click();
  await shows(`document.querySelector(".settings-grid-new .setting-card:nth-child(2) p")?.textContent ===
    "引擎已安装，可以安全应用本地主题。"`);
  await shoot("settings");

  // Four families, their covers read and their apply buttons enabled.
  await rail("我的主题").click();
  const covers = ".library-page > .library-grid .library-artwork img";
  await shows(`[...document.querySelectorAll('${covers}')].filter((image) => image.complete).length === 4 &&
    !document.querySelector(".library-card-actions .primary-button").disabled`);
  await shoot("library");

  await driver.findElement(By.css(`article[data-theme-id="${newer.id}"] .library-artwork`)).click();
  await shows(`document.querySelector(".image-picker")?.textContent.includes("替换图片")`);
  await driver.findElement(By.css('button[aria-label="关闭提示"]')).click();
  await shoot("studio");
} finally {
  await driver.quit();
  webDriver.stop();
}
