// What the template cards do: open a template in the studio, or save it as a local theme and apply it.
import type { LocalThemeDraft, SavedLocalTheme } from "../bridge/records";
import { errorText } from "../lib/errorText";
import { templateStudioSetup, type StudioSetup } from "../studio/studioSetup";
import { templateDraft, templateFile, type ThemeTemplate } from "./templates";

export interface TemplateHost {
  inShell(): boolean;
  setBusy(on: boolean): void;
  showToast(text: string): void;
  now(): number;
  /** Sets the studio setup and shows the studio. */
  openStudio(setup: StudioSetup): void;
  saveLocalTheme(draft: LocalThemeDraft, imageBytes: number[]): Promise<SavedLocalTheme>;
  reloadList(): Promise<void>;
  highlight(themeId: string): void;
  showLibrary(): void;
  /** The library's apply flow, with the restart not yet confirmed. */
  applyTheme(themeId: string): Promise<void>;
}

export function customiseTemplate(host: TemplateHost, item: ThemeTemplate): void {
  host.setBusy(true);
  host.showToast(`正在读取“${item.name}”…`);
  try {
    host.openStudio(templateStudioSetup(item.id, templateFile(item), templateDraft(item), host.now()));
    host.showToast("本地模板已载入，保存后会出现在“我的主题”。");
  } catch (failure) {
    host.showToast(errorText(failure));
  } finally {
    host.setBusy(false);
  }
}

export async function applyTemplate(host: TemplateHost, item: ThemeTemplate): Promise<void> {
  if (!host.inShell()) {
    host.showToast("请在桌面应用中应用本地模板。");
    return;
  }
  host.setBusy(true);
  host.showToast(`正在保存“${item.name}”…`);
  try {
    const bytes = Array.from(new Uint8Array(await templateFile(item).arrayBuffer()));
    const saved = await host.saveLocalTheme(templateDraft(item), bytes);
    await host.reloadList();
    host.highlight(saved.id);
    host.showLibrary();
    await host.applyTheme(saved.id);
  } catch (failure) {
    host.showToast(errorText(failure));
  } finally {
    host.setBusy(false);
  }
}
