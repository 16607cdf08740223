// Handling theme links: each link once per run, confirmed by the user, then downloaded, checked and stored.
import type { AppHost } from "../host/appHost";
import { runBusy } from "../host/runBusy";
import { downloadingTask, INSTALLED_MESSAGE, INSTALLING_MESSAGE } from "./importTasks";
import { parseThemeLink } from "./themeLink";

export type ImportHost = Pick<
  AppHost,
  | "handledLinks"
  | "holdBusy"
  | "showToast"
  | "beginTaskRun"
  | "updateTask"
  | "reloadList"
  | "beginViewRequest"
  | "navigate"
  | "showInLibrary"
  | "confirm"
  | "fetchThemeManifest"
  | "installRemoteTheme"
>;

export function importConfirmationText(themeId: string, sourceUrl: string): string {
  return `确认从以下 HTTPS 清单导入主题“${themeId}”吗？\n\n${sourceUrl}`;
}

export function importedText(name: string): string {
  return `主题“${name}”已导入。`;
}

export async function runImport(host: ImportHost, themeId: string, sourceUrl: string): Promise<void> {
  const task = downloadingTask(themeId, sourceUrl);
  // A later run of the same task (a retry, or another link text for the same theme and manifest)
  // takes over the task, unless this run has sent its install: then the later one waits for this
  // one's outcome, and runs only if the theme was not installed.
  const run = await host.beginTaskRun(task);
  if (run === null) {
    return;
  }
  const request = host.beginViewRequest();
  const onFailure = (text: string) => {
    // The name is dropped so that the history names the theme by the id the link gave.
    if (!host.updateTask({ ...task, stage: "failed", message: text, name: null }, run)) {
      return false;
    }
    host.navigate("history", request);
    return true;
  };
  await runBusy(host, { operation: "导入", onFailure }, async () => {
    const manifest = await host.fetchThemeManifest(sourceUrl, themeId);
    if (!host.updateTask({ ...task, stage: "installing", message: INSTALLING_MESSAGE, name: manifest.name }, run)) {
      return;
    }
    await host.installRemoteTheme(sourceUrl, themeId);
    await host.reloadList();
    if (!host.updateTask({ ...task, stage: "installed", message: INSTALLED_MESSAGE, name: manifest.name }, run)) {
      return;
    }
    host.showInLibrary(themeId, request);
    host.showToast(importedText(manifest.name));
  });
}

/** Works through one list of links in order; a link's import ends before the next link is offered. */
export async function handleThemeLinks(host: ImportHost, urls: readonly string[]): Promise<void> {
  for (const text of urls) {
    if (host.handledLinks.has(text)) {
      continue;
    }
    host.handledLinks.add(text);
    const parsed = parseThemeLink(text);
    if (!parsed.ok) {
      host.showToast(parsed.error);
      continue;
    }
    const { themeId, sourceUrl } = parsed.link;
    if (!host.confirm(importConfirmationText(themeId, sourceUrl))) {
      continue;
    }
    await runImport(host, themeId, sourceUrl);
  }
}
