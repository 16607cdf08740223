// What the template cards do: open a template in the studio, or save it as a local theme and apply it.
import type { AppHost } from "../host/appHost";
import { runBusy } from "../host/runBusy";
import { templateStudioSetup } from "../studio/studioSetup";
import { templateDraft, templateFile, type ThemeTemplate } from "./templates";

export type TemplateHost = Pick<
  AppHost,
  | "inShell"
  | "setBusy"
  | "showToast"
  | "now"
  | "openStudio"
  | "saveLocalTheme"
  | "reloadList"
  | "highlight"
  | "setView"
  | "applyTheme"
>;

export async function customiseTemplate(host: TemplateHost, item: ThemeTemplate): Promise<void> {
  await runBusy(host, { opening: `正在读取“${item.name}”…` }, () => {
    host.openStudio(templateStudioSetup(item.id, templateFile(item), templateDraft(item), host.now()));
    host.showToast("本地模板已载入，保存后会出现在“我的主题”。");
  });
}

export async function applyTemplate(host: TemplateHost, item: ThemeTemplate): Promise<void> {
  if (!host.inShell()) {
    host.showToast("请在桌面应用中应用本地模板。");
    return;
  }
  await runBusy(host, { opening: `正在保存“${item.name}”…` }, async () => {
    const bytes = Array.from(new Uint8Array(await templateFile(item).arrayBuffer()));
    const saved = await host.saveLocalTheme(templateDraft(item), bytes);
    await host.reloadList();
    host.highlight(saved.id);
    host.setView("library");
    await host.applyTheme(saved.id);
  });
}
