// Import tasks: their stages' labels, icons and messages, and the task of a new run.
import type { IconName } from "../components/Icon";
import type { ImportStage, ImportTask } from "../host/pageState";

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
