// Handling theme links: each link once per run, confirmed by the user, then downloaded, checked and stored.
import type { InstalledTheme, ThemeManifest } from "../bridge/records";
import { errorText } from "../lib/errorText";
import type { ViewId } from "../lib/view";
import {
  downloadingTask,
  INSTALLED_MESSAGE,
  INSTALLING_MESSAGE,
  type ImportTask,
} from "./importTasks";
import { parseThemeLink } from "./themeLink";

/** What an import needs of the root component, the shell and the web view. */
export interface ImportHost {
  /** Every link text seen in this run. */
  handledLinks: Set<string>;
  setBusy(on: boolean): void;
  showToast(text: string): void;
  /** Puts the task first, removing an earlier one of the same id. */
  putTaskOnTop(task: ImportTask): void;
  /** Replaces the task of the same id in its place. */
  updateTask(task: ImportTask): void;
  /** The list reload; it reports its own failure in the toast. */
  reloadList(): Promise<void>;
  highlight(themeId: string): void;
  setView(view: ViewId): void;
  /** The web view's own confirmation dialog. */
  confirm(message: string): boolean;
  fetchThemeManifest(sourceUrl: string, expectedThemeId: string): Promise<ThemeManifest>;
  installRemoteTheme(sourceUrl: string, expectedThemeId: string): Promise<InstalledTheme>;
}

export function importConfirmationText(themeId: string, sourceUrl: string): string {
  return `确认从以下 HTTPS 清单导入主题“${themeId}”吗？\n\n${sourceUrl}`;
}

export function importedText(name: string): string {
  return `主题“${name}”已导入。`;
}

export async function runImport(host: ImportHost, themeId: string, sourceUrl: string): Promise<void> {
  const task = downloadingTask(themeId, sourceUrl);
  host.setBusy(true);
  host.putTaskOnTop(task);
  try {
    const manifest = await host.fetchThemeManifest(sourceUrl, themeId);
    host.updateTask({ ...task, stage: "installing", message: INSTALLING_MESSAGE, name: manifest.name });
    await host.installRemoteTheme(sourceUrl, themeId);
    await host.reloadList();
    host.updateTask({ ...task, stage: "installed", message: INSTALLED_MESSAGE, name: manifest.name });
    host.highlight(themeId);
    host.setView("library");
    host.showToast(importedText(manifest.name));
  } catch (rejection) {
    const text = errorText(rejection);
    // The name is dropped so that the history names the theme by the id the link gave.
    host.updateTask({ ...task, stage: "failed", message: text, name: null });
    host.showToast(text);
    host.setView("history");
  } finally {
    host.setBusy(false);
  }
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
