// Theme customisation: reads an installed theme and opens it in the studio.
import { byteListBlob } from "../bridge/bytes";
import type { EditableInstalledTheme, InstalledThemeSummary, LocalThemeDraft } from "../bridge/records";
import type { AppHost } from "../host/appHost";
import type { StudioMode } from "../host/pageState";
import { runBusy } from "../host/runBusy";
import { defaultDraft, hasPortraitFocus } from "./draft";
import { imageExtension } from "./imagePreparation";
import { editStudioSetup } from "./studioSetup";

export type CustomiseHost = Pick<
  AppHost,
  | "closeVersionsDialog"
  | "inShell"
  | "holdBusy"
  | "showToast"
  | "withdrawToast"
  | "readInstalledThemeForEdit"
  | "beginViewRequest"
  | "openStudio"
  | "now"
>;

/** The starting draft of an installed web theme, which has no draft of its own. */
export function webCopyDraft(summary: InstalledThemeSummary, answer: EditableInstalledTheme): LocalThemeDraft {
  const base = defaultDraft();
  const draft: LocalThemeDraft = {
    ...base,
    name: summary.name,
    focusX: answer.focusX,
    focusY: answer.focusY,
    safeArea: answer.safeArea === "none" ? "left" : answer.safeArea,
    palette: { ...base.palette, appearance: summary.appearance === "light" ? "light" : "dark" },
  };
  if (hasPortraitFocus(answer)) {
    draft.portraitFocusX = answer.portraitFocusX;
    draft.portraitFocusY = answer.portraitFocusY;
  }
  return draft;
}

export async function customiseInstalledTheme(host: CustomiseHost, summary: InstalledThemeSummary): Promise<void> {
  host.closeVersionsDialog();
  if (!host.inShell()) {
    host.showToast("请在桌面应用中定制已安装主题。");
    return;
  }
  const request = host.beginViewRequest();
  await runBusy(host, { operation: "定制" }, async () => {
    const reading = host.showToast(`正在读取“${summary.name}”…`);
    const answer = await host.readInstalledThemeForEdit(summary.id);
    const file = new File([byteListBlob(answer.bytes, answer.mime)], `${summary.id}.${imageExtension(answer.mime)}`, {
      type: answer.mime,
    });
    const mode: StudioMode = answer.localDraft !== null ? "edit-local" : "web-copy";
    const draft = answer.localDraft !== null ? { ...answer.localDraft } : webCopyDraft(summary, answer);
    if (!host.openStudio(editStudioSetup(summary.id, mode, file, draft, host.now()), request)) {
      // The user has moved on in the meantime; this answer says nothing to them, and the read it
      // announced is over.
      host.withdrawToast(reading);
      return;
    }
    host.showToast(
      mode === "edit-local" ? "本地主题已载入，保存会更新同一个主题。" : "Web 主题已载入，保存时会创建本地副本。",
    );
  });
}
