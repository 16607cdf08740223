import { afterEach, describe, expect, it } from "vitest";
import type { EditableInstalledTheme, InstalledThemeSummary } from "../../src/bridge/records";
import { customiseInstalledTheme } from "../../src/studio/customise";
import { defaultDraft } from "../../src/studio/draft";
import { deferred } from "../support/deferred";
import { fakeHost } from "../support/fakeHost";
import { installFakeShell, reject, removeFakeShell, type Responder } from "../support/fakeShell";
import { editableTheme } from "../support/themes";

afterEach(removeFakeShell);

const summary: InstalledThemeSummary = {
  id: "aurora",
  name: "极光",
  appearance: "light",
  artworkSha256: "ab".repeat(32),
  source: "web",
  revision: 2,
  modifiedAt: 0,
};

function answer(overrides: Partial<EditableInstalledTheme> = {}): EditableInstalledTheme {
  return editableTheme(summary, { focusX: 0.3, focusY: 0.6, safeArea: "none", mime: "image/webp", bytes: [1, 2, 3], ...overrides });
}

/** A host inside the shell whose read of the theme answers with `read`. */
function inShell(read: Responder) {
  const shell = installFakeShell({ read_installed_theme_for_edit: read });
  return { shell, ...fakeHost({ now: 42 }) };
}

describe("customiseInstalledTheme", () => {
  it("opens a web theme as a copy with its placement and a palette of its appearance", async () => {
    const page = inShell(() => answer());
    await customiseInstalledTheme(page.host, summary);
    expect(page.shell.calls).toEqual([{ cmd: "read_installed_theme_for_edit", args: { themeId: "aurora" } }]);
    expect(page.page.view).toBe("create");
    expect(page.toast()).toBe("Web 主题已载入，保存时会创建本地副本。");
    expect(page.busy()).toBe(false);
    const setup = page.page.studioSetup;
    expect(setup?.key).toBe("edit-aurora-42");
    expect(setup?.mode).toBe("web-copy");
    expect([setup?.file?.name, setup?.file?.type, setup?.file?.size]).toEqual(["aurora.webp", "image/webp", 3]);
    const base = defaultDraft();
    expect(setup?.draft).toEqual({
      ...base,
      name: "极光",
      focusX: 0.3,
      focusY: 0.6,
      safeArea: "left",
      palette: { ...base.palette, appearance: "light" },
    });
  });

  it.each([
    ["image/png", "png"],
    ["image/jpeg", "jpg"],
    ["image/gif", "jpg"],
  ])("names a %s file .%s and keeps a portrait focus", async (mime, extension) => {
    const page = inShell(() => answer({ mime, portraitFocusX: 0.1, portraitFocusY: 0.9, safeArea: "right" }));
    await customiseInstalledTheme(page.host, summary);
    expect(page.page.studioSetup?.file?.name).toBe(`aurora.${extension}`);
    expect(page.page.studioSetup?.draft).toMatchObject({ portraitFocusX: 0.1, portraitFocusY: 0.9, safeArea: "right" });
  });

  it("opens a local theme's own draft for editing", async () => {
    const stored = { ...defaultDraft(), id: "local-0000000000aa", revision: 7, name: "自制" };
    const page = inShell(() => answer({ localDraft: stored }));
    await customiseInstalledTheme(page.host, { ...summary, id: "local-0000000000aa", source: "local" });
    expect(page.page.studioSetup?.mode).toBe("edit-local");
    expect(page.page.studioSetup?.draft).toEqual(stored);
    expect(page.toast()).toBe("本地主题已载入，保存会更新同一个主题。");
  });

  it("shows the reading toast and keeps the page busy while the read runs, and closes the versions dialog", async () => {
    const read = deferred();
    const page = inShell(() => read.promise);
    page.host.showVersions({ artworkSha256: summary.artworkSha256, versions: [summary], primary: summary });
    const customising = customiseInstalledTheme(page.host, summary);
    expect(page.page.versionsFamily).toBeNull();
    expect(page.toast()).toBe("正在读取“极光”…");
    expect(page.busy()).toBe(true);
    read.resolve(answer());
    await customising;
    expect(page.busy()).toBe(false);
  });

  it("opens nothing and takes back its own toast once the user has moved on", async () => {
    const read = deferred();
    const page = inShell(() => read.promise);
    const customising = customiseInstalledTheme(page.host, summary);
    page.host.navigate("settings");
    read.resolve(answer());
    await customising;
    expect(page.page.view).toBe("settings");
    expect(page.page.studioSetup).toBeNull();
    expect(page.toast()).toBeNull();
    expect(page.busy()).toBe(false);
  });

  it("reports a failed read and opens nothing", async () => {
    const page = inShell(() => reject({ code: "THEME_NOT_FOUND", message: "theme not found" }));
    await customiseInstalledTheme(page.host, summary);
    expect(page.page.view).toBe("library");
    expect(page.page.studioSetup).toBeNull();
    expect(page.toast()).toBe("theme not found");
    expect(page.busy()).toBe(false);
  });

  it("only explains itself in the browser preview", async () => {
    const page = fakeHost();
    await customiseInstalledTheme(page.host, summary);
    expect(page.toast()).toBe("请在桌面应用中定制已安装主题。");
    expect(page.page.view).toBe("library");
    expect(page.busy()).toBe(false);
  });
});
