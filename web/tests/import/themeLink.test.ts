import { describe, expect, it } from "vitest";
import {
  INVALID_THEME_ID_TEXT,
  MANIFEST_NOT_HTTPS_TEXT,
  parseThemeLink,
  UNSUPPORTED_LINK_TEXT,
} from "../../src/import/themeLink";

const SOURCE = encodeURIComponent("https://themes.example/t/aurora/manifest.json");

function link(path: string, query = `?source=${SOURCE}`): string {
  return `veruriruraz://install/${path}${query}`;
}

describe("parseThemeLink", () => {
  it.each([
    ["a plain link", link("aurora"), "aurora", "https://themes.example/t/aurora/manifest.json"],
    ["an id of digits and hyphen groups", link("a1-b2-3"), "a1-b2-3", "https://themes.example/t/aurora/manifest.json"],
    ["an id written with percent escapes", link("aur%6Fra-%31"), "aurora-1", "https://themes.example/t/aurora/manifest.json"],
    ["an id of 64 characters", link("a".repeat(64)), "a".repeat(64), "https://themes.example/t/aurora/manifest.json"],
    [
      "a source written back as the URL parser writes it",
      link("aurora", `?source=${encodeURIComponent("HTTPS://Themes.Example:443/a b/m.json")}`),
      "aurora",
      "https://themes.example/a%20b/m.json",
    ],
    [
      "the first of two sources, form-decoded",
      link("aurora", "?source=https://x.example/a+b&source=https://y.example/"),
      "aurora",
      "https://x.example/a%20b",
    ],
  ])("accepts %s", (_name, text, themeId, sourceUrl) => {
    expect(parseThemeLink(text)).toEqual({ ok: true, link: { themeId, sourceUrl } });
  });

  it.each([
    ["another scheme", `https://install/aurora?source=${SOURCE}`, UNSUPPORTED_LINK_TEXT],
    ["a host in capitals", `veruriruraz://INSTALL/aurora?source=${SOURCE}`, UNSUPPORTED_LINK_TEXT],
    ["no slashes after the scheme, so no host", `veruriruraz:install/aurora?source=${SOURCE}`, UNSUPPORTED_LINK_TEXT],
    ["another host", `veruriruraz://import/aurora?source=${SOURCE}`, UNSUPPORTED_LINK_TEXT],
    ["an uppercase letter", link("Aurora"), INVALID_THEME_ID_TEXT],
    ["a leading hyphen", link("-aurora"), INVALID_THEME_ID_TEXT],
    ["a trailing hyphen", link("aurora-"), INVALID_THEME_ID_TEXT],
    ["a double hyphen", link("a--b"), INVALID_THEME_ID_TEXT],
    ["an empty path", link(""), INVALID_THEME_ID_TEXT],
    ["65 characters", link("a".repeat(65)), INVALID_THEME_ID_TEXT],
    ["a second path segment", link("a/b"), INVALID_THEME_ID_TEXT],
    ["an escaped slash", link("a%2Fb"), INVALID_THEME_ID_TEXT],
    ["a bad id and no source: the id is checked first", link("Bad", ""), INVALID_THEME_ID_TEXT],
    ["an http source", link("aurora", `?source=${encodeURIComponent("http://themes.example/m.json")}`), MANIFEST_NOT_HTTPS_TEXT],
    ["an ftp source", link("aurora", `?source=${encodeURIComponent("ftp://themes.example/m.json")}`), MANIFEST_NOT_HTTPS_TEXT],
  ])("refuses %s", (_name, text, error) => {
    expect(parseThemeLink(text)).toEqual({ ok: false, error });
  });

  it.each([
    ["text that is no URL", "not a link"],
    ["a malformed percent escape in the id", link("aurora%E0%A4%A")],
    ["a missing source", link("aurora", "")],
    ["an unparsable source", link("aurora", "?source=https%3A%2F%2F%5B%3A%3A1")],
  ])("reports the parser's or decoder's own text for %s", (_name, text) => {
    const result = parseThemeLink(text);
    expect(result.ok).toBe(false);
    if (!result.ok) {
      expect(result.error).not.toBe("");
      expect([UNSUPPORTED_LINK_TEXT, INVALID_THEME_ID_TEXT, MANIFEST_NOT_HTTPS_TEXT]).not.toContain(result.error);
    }
  });
});
