// How a library row names a theme's source, look and date.
import type { InstalledThemeSummary } from "../bridge/records";

const DATE_FORMAT = new Intl.DateTimeFormat("zh-CN", { year: "numeric", month: "short", day: "numeric" });

export const UNKNOWN_DATE_TEXT = "时间未知";

/** 0 stands for a time that could not be read. */
export function modifiedDateText(modifiedAt: number): string {
  return modifiedAt === 0 ? UNKNOWN_DATE_TEXT : DATE_FORMAT.format(new Date(modifiedAt));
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
