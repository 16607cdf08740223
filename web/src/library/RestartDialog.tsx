// Asks whether the host may be restarted to apply a theme; it can only be answered, not dismissed.
import { Icon } from "../components/Icon";

export interface RestartDialogProps {
  message: string;
  onCancel(): void;
  onConfirm(): void;
}

export function RestartDialog({ message, onCancel, onConfirm }: RestartDialogProps) {
  return (
    <div className="confirm-backdrop" role="presentation">
      <section role="dialog" aria-modal="true" aria-labelledby="apply-confirmation-title" className="confirm-dialog">
        <span className="confirm-icon">
          <Icon name="sparkle" size={24} />
        </span>
        <div className="confirm-texts">
          <span className="eyebrow">APPLY THEME</span>
          <h2 id="apply-confirmation-title">需要重启 Kestro</h2>
          <p>{message}</p>
        </div>
        <div className="confirm-actions">
          <button type="button" className="secondary-button" onClick={onCancel}>
            取消
          </button>
          <button type="button" className="primary-button" onClick={onConfirm}>
            重启并应用
          </button>
        </div>
      </section>
    </div>
  );
}
