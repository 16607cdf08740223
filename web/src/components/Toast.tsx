// The page's one message: it stays until it is closed or replaced.
import { Icon } from "./Icon";

interface ToastProps {
  text: string;
  onClose(): void;
}

export function Toast({ text, onClose }: ToastProps) {
  return (
    <div className="toast" role="status">
      <span className="toast-text">{text}</span>
      <button type="button" className="toast-close" aria-label="关闭提示" onClick={onClose}>
        <Icon name="close" size={16} />
      </button>
    </div>
  );
}
