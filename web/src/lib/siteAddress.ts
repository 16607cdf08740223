// The theme web site: its usable base address, the address of a site path and the outcome of opening it.
import { errorText } from "./errorText";

/** The name of the build-time setting that holds the site's base address. */
export const SITE_SETTING_NAME = "VITE_THEME_SITE_URL";

export const SITE_MISSING_TEXT = `Web 主题站尚未配置，请先使用本地上传。可在 ${SITE_SETTING_NAME} 中设置地址。`;
export const SITE_PREVIEW_TEXT = "桌面应用会在系统浏览器中打开 Web 主题站；当前为浏览器预览模式。";
export const SITE_OPEN_FAILED_PREFIX = "无法打开 Web 主题站：";

export type SiteOpenOutcome = "missing" | "preview" | "opened";

/**
 * The address of `path` on the site, or null when the base address is not
 * usable: only an HTTPS address without user name or password is, so the
 * browser is never sent elsewhere.
 */
export function siteAddress(base: string, path = "/"): string | null {
  const trimmed = base.trim();
  if (trimmed === "") {
    return null;
  }
  let parsed: URL;
  try {
    parsed = new URL(trimmed);
  } catch {
    return null;
  }
  if (parsed.protocol !== "https:" || parsed.username !== "" || parsed.password !== "") {
    return null;
  }
  const serialised = parsed.href.endsWith("/") ? parsed.href : `${parsed.href}/`;
  try {
    return new URL(path, serialised).href;
  } catch {
    return null;
  }
}

export interface SiteOpener {
  base: string;
  inShell(): boolean;
  openUrl(url: string): Promise<void>;
}

/** Opens the site's page for `path`; a missing address is reported before the preview mode. */
export async function openSite(opener: SiteOpener, path = "/"): Promise<SiteOpenOutcome> {
  const address = siteAddress(opener.base, path);
  if (address === null) {
    return "missing";
  }
  if (!opener.inShell()) {
    return "preview";
  }
  await opener.openUrl(address);
  return "opened";
}

/** The toast text of a site action, or null when the browser shows the site and nothing needs saying. */
export async function siteActionText(opener: SiteOpener, path = "/"): Promise<string | null> {
  try {
    switch (await openSite(opener, path)) {
      case "missing":
        return SITE_MISSING_TEXT;
      case "preview":
        return SITE_PREVIEW_TEXT;
      case "opened":
        return null;
    }
  } catch (rejection) {
    return SITE_OPEN_FAILED_PREFIX + errorText(rejection);
  }
}
