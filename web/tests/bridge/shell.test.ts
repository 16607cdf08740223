import { afterEach, describe, expect, it } from "vitest";
import * as shell from "../../src/bridge/shell";
import type { LocalThemeDraft } from "../../src/bridge/records";
import { installFakeShell, NEW_URL_EVENT, reject, removeFakeShell } from "../support/fakeShell";

afterEach(removeFakeShell);

const draft: LocalThemeDraft = {
  revision: 1,
  name: "我的主题",
  eyebrow: "专属主题",
  headline: "我们该构建什么？",
  description: "用代码创造无限可能",
  focusX: 0.5,
  focusY: 0.5,
  safeArea: "left",
  palette: {
    appearance: "dark",
    accent: "#7f78dd",
    surface: "#1e1f35",
    surfaceMuted: "#2c2c4e",
    text: "#f5f6f2",
    textMuted: "#a3a4aa",
    border: "#46447b",
  },
};

describe("command wrappers", () => {
  it.each([
    ["engine_status", () => shell.engineStatus(), {}],
    ["install_engine", () => shell.installEngine(), {}],
    ["restore_official_appearance", () => shell.restoreOfficialAppearance(true), { restartConfirmed: true }],
    ["install_remote_theme", () => shell.installRemoteTheme("https://a.example/m.json", "aurora"), { sourceUrl: "https://a.example/m.json", expectedThemeId: "aurora" }],
    ["fetch_theme_manifest", () => shell.fetchThemeManifest("https://a.example/m.json", "aurora"), { sourceUrl: "https://a.example/m.json", expectedThemeId: "aurora" }],
    ["list_installed_themes", () => shell.listInstalledThemes(), {}],
    ["read_installed_theme_artwork", () => shell.readInstalledThemeArtwork("aurora"), { themeId: "aurora" }],
    ["read_installed_theme_for_edit", () => shell.readInstalledThemeForEdit("local-a1b2c3d4e5f6"), { themeId: "local-a1b2c3d4e5f6" }],
    ["apply_installed_theme", () => shell.applyInstalledTheme("aurora", false), { themeId: "aurora", restartConfirmed: false }],
    ["save_local_theme", () => shell.saveLocalTheme(draft, [137, 80, 78, 71]), { draft, imageBytes: [137, 80, 78, 71] }],
    ["shell|open_url", () => shell.openUrl("https://themes.example/upload"), { url: "https://themes.example/upload" }],
  ])("%s is invoked with exactly its argument keys", async (cmd, call, args) => {
    const fake = installFakeShell({ [cmd]: () => ({}) });
    await call();
    expect(fake.calls).toEqual([{ cmd, args }]);
  });

  it("hands back the answer and passes a rejection on unchanged", async () => {
    const error = { code: "ENGINE_TIMEOUT", message: "The engine did not answer in time." };
    installFakeShell({
      install_engine: () => ({ action: "install", success: true, confirmationRequired: false, message: "Nimbrel Skin 引擎安装完成。" }),
      engine_status: () => reject(error),
    });
    await expect(shell.installEngine()).resolves.toMatchObject({ message: "Nimbrel Skin 引擎安装完成。" });
    await expect(shell.engineStatus()).rejects.toBe(error);
  });

  it("rejects instead of calling when there is no shell", async () => {
    expect(shell.inShell()).toBe(false);
    await expect(shell.engineStatus()).rejects.toBeInstanceOf(Error);
  });
});

describe("shell calls", () => {
  it.each([
    ["none", null, []],
    ["a list", ["veruriruraz://install/aurora?source=x"], ["veruriruraz://install/aurora?source=x"]],
    ["entries that are not texts", ["a", 3, null], ["a"]],
  ])("launch URLs: %s", async (_case, answer, expected) => {
    const fake = installFakeShell({ "shell|launch_urls": () => answer });
    await expect(shell.launchUrls()).resolves.toEqual(expected);
    expect(fake.calls).toEqual([{ cmd: "shell|launch_urls", args: {} }]);
  });

  it("subscribes to the new-URL event and unsubscribes with its id", async () => {
    const fake = installFakeShell();
    const received: string[][] = [];
    const stop = await shell.listenForNewUrls((urls) => received.push(urls));
    fake.emit(NEW_URL_EVENT, ["veruriruraz://install/a?source=b"]);
    fake.emit(NEW_URL_EVENT, "not a list");
    stop();
    fake.emit(NEW_URL_EVENT, ["late"]);
    expect(received).toEqual([["veruriruraz://install/a?source=b"], []]);
    expect(fake.calls).toEqual([
      { cmd: "shell|listen", args: { event: "url-scheme://new-url" } },
      { cmd: "shell|unlisten", args: { event: "url-scheme://new-url", id: 1 } },
    ]);
  });
});
