// What the template cards do: open a template in the studio, or save it as a local theme and apply it.
import { byteList } from "../bridge/bytes";
import type { AppHost } from "../host/appHost";
import { runBusy } from "../host/runBusy";
import { runApply, type ApplyHost } from "../library/applyFlow";
import { templateStudioSetup } from "../studio/studioSetup";
import { templateDraft, templateFile, type ThemeTemplate } from "./templates";

export type TemplateHost = ApplyHost &
  Pick<AppHost, "inShell" | "now" | "openStudio" | "saveLocalTheme" | "reloadList" | "beginViewRequest" | "showInLibrary">;

export async function customiseTemplate(host: TemplateHost, item: ThemeTemplate): Promise<void> {
  await runBusy(host, { operation: "定制", opening: `正在读取“${item.name}”…` }, () => {
    host.openStudio(templateStudioSetup(item.id, templateFile(item), templateDraft(item), host.now()));
    host.showToast("本地模板已载入，保存后会出现在“我的主题”。");
  });
}

export async function applyTemplate(host: TemplateHost, item: ThemeTemplate): Promise<void> {
  if (!host.inShell()) {
    host.showToast("请在桌面应用中应用本地模板。");
    return;
  }
  const request = host.beginViewRequest();
  await runBusy(host, { operation: "应用", opening: `正在保存“${item.name}”…` }, async () => {
    const saved = await host.saveLocalTheme(templateDraft(item), await byteList(templateFile(item)));
    await host.reloadList();
    // The user who went elsewhere meanwhile stays there; the apply they asked for still runs.
    host.showInLibrary(saved.id, request);
    await runApply(host, saved.id, false, request);
  });
}
