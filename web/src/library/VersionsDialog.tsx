// The versions of one artwork family, in a modal dialog that keeps the keyboard focus inside it.
import { useEffect, useEffectEvent, useRef, type MouseEvent } from "react";
import type { InstalledThemeSummary } from "../bridge/records";
import { Icon } from "../components/Icon";
import type { ArtworkFamily } from "../host/pageState";
import { modifiedDateText, sourceShortText } from "./themeText";

const FOCUSABLE = "button:not([disabled]), [href], input:not([disabled]), [tabindex]:not([tabindex='-1'])";

export interface VersionsDialogProps {
  family: ArtworkFamily;
  actionsDisabled: boolean;
  onClose(): void;
  onCustomise(theme: InstalledThemeSummary): void;
  onApply(themeId: string): void;
}

export function VersionsDialog({ family, actionsDisabled, onClose, onCustomise, onApply }: VersionsDialogProps) {
  const dialog = useRef<HTMLElement>(null);
  const closeButton = useRef<HTMLButtonElement>(null);
  const closeOnEscape = useEffectEvent(onClose);

  useEffect(() => {
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    closeButton.current?.focus();
    return () => {
      previous?.focus();
    };
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        closeOnEscape();
        return;
      }
      if (event.key !== "Tab" || dialog.current === null) {
        return;
      }
      const focusable = [...dialog.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
      const first = focusable[0];
      const last = focusable.at(-1);
      if (first === undefined || last === undefined) {
        return;
      }
      const active = document.activeElement;
      if (event.shiftKey && active === first) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && active === last) {
        event.preventDefault();
        first.focus();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  // Only a press that starts on the veil itself closes: a drag out of the dialog does not.
  const onBackdropPress = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) {
      onClose();
    }
  };

  return (
    <div className="confirm-backdrop version-backdrop" role="presentation" onMouseDown={onBackdropPress}>
      <section ref={dialog} role="dialog" aria-modal="true" aria-labelledby="versions-title" className="versions-dialog">
        <header className="versions-header">
          <div>
            <span className="eyebrow">ARTWORK FAMILY</span>
            <h2 id="versions-title">{family.primary.name}的版本</h2>
            <p>这些主题使用同一张图片，文件均完整保留在本机。</p>
          </div>
          <button ref={closeButton} type="button" className="round-action" aria-label="关闭版本列表" onClick={onClose}>
            <Icon name="close" />
          </button>
        </header>
        <ul className="version-list">
          {family.versions.map((version) => (
            <li key={version.id} className="version-row">
              <div className="version-texts">
                <span className="version-source">
                  {sourceShortText(version)} · 修订 {version.revision}
                </span>
                <strong className="version-name">{version.name}</strong>
                <span className="version-detail">
                  {modifiedDateText(version.modifiedAt)} · {version.id}
                </span>
              </div>
              <div className="version-actions">
                <button
                  type="button"
                  className="secondary-button"
                  disabled={actionsDisabled}
                  onClick={() => onCustomise(version)}
                >
                  定制
                </button>
                <button
                  type="button"
                  className="primary-button"
                  disabled={actionsDisabled}
                  onClick={() => onApply(version.id)}
                >
                  应用
                </button>
              </div>
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}
