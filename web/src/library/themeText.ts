// How a library row names a theme's source, look and date.
import type { InstalledThemeSummary } from "../bridge/records";

const DATE_FORMAT = new Intl.DateTimeFormat("zh-CN", { year: "numeric", month: "short", day: "numeric" });

export const UNKNOWN_DATE_TEXT = "时间未知";

/**
 * 0 stands for a time that could not be read. A directory time beyond what a
 * date can hold (the store reports any time it finds) is unknown as well:
 * formatting it would throw and take the whole library down.
 */
export function modifiedDateText(modifiedAt: number): string {
  const date = new Date(modifiedAt);
  return modifiedAt === 0 || Number.isNaN(date.getTime()) ? UNKNOWN_DATE_TEXT : DATE_FORMAT.format(date);
}

export function sourceChipText(theme: InstalledThemeSummary): string {
  return theme.source === "local" ? "本地主题" : "Web 导入";
}

export function sourceShortText(theme: InstalledThemeSummary): string {
  return theme.source === "local" ? "本地" : "Web";
}

/** "auto" themes are drawn dark by the host until it decides. */
export function appearanceChipText(theme: InstalledThemeSummary): string {
  return theme.appearance === "light" ? "浅色" : "深色";
}
