import { describe, expect, it, vi } from "vitest";
import {
  openSite,
  siteActionText,
  siteAddress,
  SITE_MISSING_TEXT,
  SITE_PREVIEW_TEXT,
  type SiteOpener,
} from "../../src/lib/siteAddress";

describe("siteAddress", () => {
  it.each([
    ["empty", "", "/", null],
    ["blanks only", "  \n", "/", null],
    ["unparsable", "not a url", "/", null],
    ["http", "http://themes.example", "/", null],
    ["another scheme", "ftp://themes.example", "/", null],
    ["a user name", "https://user@themes.example", "/", null],
    ["a password", "https://:secret@themes.example", "/", null],
    ["the root", "https://themes.example", "/", "https://themes.example/"],
    ["surrounding blanks", "  https://themes.example  ", "/upload", "https://themes.example/upload"],
    ["a base path, root", "https://themes.example/gallery/new", "/", "https://themes.example/"],
    ["a base path, upload", "https://themes.example/gallery?lang=zh#top", "/upload", "https://themes.example/upload"],
    ["a port and upper-case host", "https://Themes.Example:8443", "/upload", "https://themes.example:8443/upload"],
  ])("%s", (_case, base, path, expected) => {
    expect(siteAddress(base, path)).toBe(expected);
  });

  it("takes the root when no path is given", () => {
    expect(siteAddress("https://themes.example/x")).toBe("https://themes.example/");
  });
});

function opener(base: string, shell: boolean, open: (url: string) => Promise<void> = async () => undefined): SiteOpener {
  return { base, inShell: () => shell, openUrl: vi.fn(open) };
}

describe("openSite and the site action", () => {
  it("reports a missing address before the preview mode and opens nothing", async () => {
    for (const shell of [true, false]) {
      const site = opener("", shell);
      expect(await openSite(site, "/upload")).toBe("missing");
      expect(await siteActionText(site, "/upload")).toBe(SITE_MISSING_TEXT);
      expect(site.openUrl).not.toHaveBeenCalled();
    }
    expect(SITE_MISSING_TEXT).toBe("Web 主题站尚未配置，请先使用本地上传。可在 VITE_THEME_SITE_URL 中设置地址。");
  });

  it("answers preview outside the shell", async () => {
    const site = opener("https://themes.example", false);
    expect(await openSite(site)).toBe("preview");
    expect(await siteActionText(site)).toBe(SITE_PREVIEW_TEXT);
    expect(site.openUrl).not.toHaveBeenCalled();
  });

  it("opens the resolved address inside the shell and shows nothing", async () => {
    const site = opener("https://themes.example/base/", true);
    expect(await siteActionText(site, "/upload")).toBeNull();
    expect(site.openUrl).toHaveBeenCalledWith("https://themes.example/upload");
  });

  it.each([
    ["a refusal text", "shell command shell|open_url is not allowed", "无法打开 Web 主题站：shell command shell|open_url is not allowed"],
    ["an error object", { code: "X", message: "no browser" }, "无法打开 Web 主题站：no browser"],
  ])("reports a failing opener: %s", async (_case, rejection, expected) => {
    const site = opener("https://themes.example", true, () => Promise.reject(rejection));
    expect(await siteActionText(site)).toBe(expected);
  });
});
