// A button of the icon rail: its label is its accessible name and its tooltip.
import { Icon, type IconName } from "./Icon";

interface RailButtonProps {
  label: string;
  icon: IconName;
  active: boolean;
  onClick(): void;
}

export function RailButton({ label, icon, active, onClick }: RailButtonProps) {
  return (
    <button
      type="button"
      className={active ? "rail-button active" : "rail-button"}
      aria-label={label}
      aria-current={active ? "page" : undefined}
      data-tooltip={label}
      onClick={onClick}
    >
      <Icon name={icon} selected={active} />
    </button>
  );
}
