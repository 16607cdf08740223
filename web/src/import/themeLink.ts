// Theme links: "veruriruraz://install/<theme id>?source=<manifest address>", parsed into what an import needs.
import { errorText } from "../lib/errorText";

export const THEME_LINK_PROTOCOL = "veruriruraz:";
export const THEME_LINK_HOST = "install";

export const UNSUPPORTED_LINK_TEXT = "不是受支持的 Kestro Theme 导入链接。";
export const INVALID_THEME_ID_TEXT = "主题 ID 无效。";
export const MANIFEST_NOT_HTTPS_TEXT = "主题清单必须使用 HTTPS。";

const THEME_ID_PATTERN = /^[a-z0-9]+(?:-[a-z0-9]+)*$/;
const THEME_ID_MAX_LENGTH = 64;

export interface ThemeLink {
  themeId: string;
  /** The manifest's HTTPS address as the URL parser writes it. */
  sourceUrl: string;
}

export type ThemeLinkResult = { ok: true; link: ThemeLink } | { ok: false; error: string };

function failure(error: string): ThemeLinkResult {
  return { ok: false, error };
}

export function isValidThemeId(id: string): boolean {
  return id.length <= THEME_ID_MAX_LENGTH && THEME_ID_PATTERN.test(id);
}

/**
 * Only the shape of the link is checked here; whether the manifest's host is
 * public, and every size limit, is the native side's to decide.
 */
export function parseThemeLink(text: string): ThemeLinkResult {
  let url: URL;
  try {
    url = new URL(text);
  } catch (error) {
    return failure(errorText(error));
  }
  // The host of a non-special scheme is kept as written, so "INSTALL" is refused.
  if (url.protocol !== THEME_LINK_PROTOCOL || url.host !== THEME_LINK_HOST) {
    return failure(UNSUPPORTED_LINK_TEXT);
  }
  let themeId: string;
  try {
    themeId = decodeURIComponent(url.pathname.replace(/^\//, ""));
  } catch (error) {
    return failure(errorText(error));
  }
  const source = url.searchParams.get("source") ?? "";
  if (!isValidThemeId(themeId)) {
    return failure(INVALID_THEME_ID_TEXT);
  }
  let manifest: URL;
  try {
    manifest = new URL(source);
  } catch (error) {
    return failure(errorText(error));
  }
  if (manifest.protocol !== "https:") {
    return failure(MANIFEST_NOT_HTTPS_TEXT);
  }
  return { ok: true, link: { themeId, sourceUrl: manifest.href } };
}
