import { describe, expect, it, vi } from "vitest";
import type { EditableInstalledTheme, InstalledThemeSummary } from "../../src/bridge/records";
import { customiseInstalledTheme, type CustomiseHost } from "../../src/studio/customise";
import { defaultDraft } from "../../src/studio/draft";
import type { StudioSetup } from "../../src/studio/studioSetup";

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
  return {
    summary,
    localDraft: null,
    focusX: 0.3,
    focusY: 0.6,
    portraitFocusX: null,
    portraitFocusY: null,
    safeArea: "none",
    mime: "image/webp",
    bytes: [1, 2, 3],
    ...overrides,
  };
}

/** `superseded`: the studio refuses to open for the request, as it does once a newer one began. */
function host(read: CustomiseHost["readInstalledThemeForEdit"], inShell = true, superseded = false) {
  const log: string[] = [];
  const opened: StudioSetup[] = [];
  const value: CustomiseHost = {
    closeVersionsDialog: () => log.push("close"),
    inShell: () => inShell,
    setBusy: (on) => log.push(on ? "busy" : "idle"),
    showToast: (text) => log.push(text),
    withdrawToast: (text) => log.push(`withdraw ${text}`),
    readInstalledThemeForEdit: vi.fn(read),
    beginStudioRequest: () => {
      log.push("request");
      return 7;
    },
    openStudio: (setup, request) => {
      log.push(`open ${request}`);
      if (superseded) {
        return false;
      }
      opened.push(setup);
      return true;
    },
    now: () => 42,
  };
  return { value, log, opened };
}

describe("customiseInstalledTheme", () => {
  it("opens a web theme as a copy with its placement and a palette of its appearance", async () => {
    const h = host(async () => answer());
    await customiseInstalledTheme(h.value, summary);
    expect(h.log).toEqual([
      "close",
      "request",
      "busy",
      "正在读取“极光”…",
      "open 7",
      "Web 主题已载入，保存时会创建本地副本。",
      "idle",
    ]);
    const [setup] = h.opened;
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
    const h = host(async () => answer({ mime, portraitFocusX: 0.1, portraitFocusY: 0.9, safeArea: "right" }));
    await customiseInstalledTheme(h.value, summary);
    expect(h.opened[0]?.file?.name).toBe(`aurora.${extension}`);
    expect(h.opened[0]?.draft).toMatchObject({ portraitFocusX: 0.1, portraitFocusY: 0.9, safeArea: "right" });
  });

  it("opens a local theme's own draft for editing", async () => {
    const stored = { ...defaultDraft(), id: "local-0000000000aa", revision: 7, name: "自制" };
    const h = host(async () => answer({ localDraft: stored }));
    await customiseInstalledTheme(h.value, { ...summary, id: "local-0000000000aa", source: "local" });
    expect(h.opened[0]?.mode).toBe("edit-local");
    expect(h.opened[0]?.draft).toEqual(stored);
    expect(h.log).toContain("本地主题已载入，保存会更新同一个主题。");
  });

  it("takes back its own toast and says nothing more when the studio refuses its answer for a newer request", async () => {
    const h = host(async () => answer(), true, true);
    await customiseInstalledTheme(h.value, summary);
    expect(h.log).toEqual(["close", "request", "busy", "正在读取“极光”…", "open 7", "withdraw 正在读取“极光”…", "idle"]);
  });

  it("reports a failed read and opens nothing", async () => {
    const h = host(async () => Promise.reject({ code: "THEME_NOT_FOUND", message: "theme not found" }));
    await customiseInstalledTheme(h.value, summary);
    expect(h.opened).toEqual([]);
    expect(h.log.slice(-2)).toEqual(["theme not found", "idle"]);
  });

  it("only explains itself in the browser preview", async () => {
    const h = host(async () => answer(), false);
    await customiseInstalledTheme(h.value, summary);
    expect(h.log).toEqual(["close", "请在桌面应用中定制已安装主题。"]);
    expect(h.value.readInstalledThemeForEdit).not.toHaveBeenCalled();
  });
});
