// Import tasks: one entry of the import history per theme id and manifest address, newest first.
import type { IconName } from "../components/Icon";

export type ImportStage = "downloading" | "installing" | "installed" | "failed";

export interface ImportTask {
  /** The theme id, ":" and the manifest address. */
  id: string;
  themeId: string;
  sourceUrl: string;
  /** The manifest's name once known; absent before that and after a failure. */
  name: string | null;
  stage: ImportStage;
  message: string;
}

export const STAGE_LABELS: Readonly<Record<ImportStage, string>> = {
  downloading: "正在下载",
  installing: "正在安装",
  installed: "导入完成",
  failed: "导入失败",
};

export const STAGE_ICONS: Readonly<Record<ImportStage, IconName>> = {
  downloading: "download",
  installing: "download",
  installed: "sparkle",
  failed: "refresh",
};

export const DOWNLOADING_MESSAGE = "正在读取并校验主题清单…";
export const INSTALLING_MESSAGE = "正在安全保存主题和封面…";
export const INSTALLED_MESSAGE = "主题已通过校验并保存到本机。";

export function importTaskId(themeId: string, sourceUrl: string): string {
  return `${themeId}:${sourceUrl}`;
}

export function downloadingTask(themeId: string, sourceUrl: string): ImportTask {
  return {
    id: importTaskId(themeId, sourceUrl),
    themeId,
    sourceUrl,
    name: null,
    stage: "downloading",
    message: DOWNLOADING_MESSAGE,
  };
}

/** Puts the task first; an earlier task with the same id leaves its place. */
export function placeOnTop(tasks: readonly ImportTask[], task: ImportTask): ImportTask[] {
  return [task, ...tasks.filter((other) => other.id !== task.id)];
}

/** Replaces the task with the same id where it stands. */
export function replaceTask(tasks: readonly ImportTask[], task: ImportTask): ImportTask[] {
  return tasks.map((other) => (other.id === task.id ? task : other));
}
