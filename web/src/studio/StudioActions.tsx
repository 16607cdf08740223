// The studio's action bar: where the draft stands, and its save and apply buttons.
import type { StudioMode } from "../host/pageState";

interface StudioActionsProps {
  mode: StudioMode;
  saved: boolean;
  inShell: boolean;
  busy: boolean;
  /** A prepared image and a draft that passes the page's check. */
  ready: boolean;
  onSaveAsNew: () => void;
  onSave: () => void;
  onApply: () => void;
}

function statusText(mode: StudioMode, saved: boolean): string {
  if (mode === "web-copy" && !saved) {
    return "保存后会创建本地副本";
  }
  return saved ? "草稿已保存" : "所有内容仅保存在本机";
}

export function StudioActions({ mode, saved, inShell, busy, ready, onSaveAsNew, onSave, onApply }: StudioActionsProps) {
  const disabled = busy || !ready;
  return (
    <div className="studio-actions">
      <div className="studio-action-copy">
        <strong>{statusText(mode, saved)}</strong>
        <span>{inShell ? "应用时会重启主题 Kestro" : "当前为浏览器预览模式"}</span>
      </div>
      <div className="studio-button-group">
        {mode === "edit-local" && (
          <button type="button" className="secondary-button studio-button" disabled={disabled} onClick={onSaveAsNew}>
            另存为新主题
          </button>
        )}
        <button type="button" className="secondary-button studio-button" disabled={disabled} onClick={onSave}>
          {busy ? "处理中…" : "保存主题"}
        </button>
        <button type="button" className="primary-button studio-button" disabled={disabled} onClick={onApply}>
          {busy ? "处理中…" : "一键应用"}
        </button>
      </div>
      <div className="studio-action-spacer" />
    </div>
  );
}
