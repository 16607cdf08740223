// The icon rail: the logo, the main navigation, the look button and the settings button.
import { APPEARANCE_LABELS, type AppearancePreference } from "../lib/appearance";
import type { ViewId } from "../lib/view";
import { Icon } from "./Icon";
import { RailButton } from "./RailButton";

interface IconRailProps {
  view: ViewId;
  appearance: AppearancePreference;
  onView(view: ViewId): void;
  onOpenStudio(): void;
  onCycleAppearance(): void;
}

export function IconRail({ view, appearance, onView, onOpenStudio, onCycleAppearance }: IconRailProps) {
  const appearanceLabel = APPEARANCE_LABELS[appearance];
  return (
    <aside className="icon-rail">
      <button type="button" className="app-logo" aria-label="Kestro Theme 首页" onClick={() => onView("library")}>
        <span className="app-logo-ring">K</span>
      </button>
      <nav className="rail-nav" aria-label="主导航">
        <RailButton label="我的主题" icon="library" active={view === "library"} onClick={() => onView("library")} />
        <RailButton label="本地上传" icon="create" active={view === "create"} onClick={onOpenStudio} />
        <RailButton label="导入记录" icon="history" active={view === "history"} onClick={() => onView("history")} />
      </nav>
      <div className="rail-bottom">
        <button
          type="button"
          className="rail-button"
          aria-label={`外观：${appearanceLabel}`}
          data-tooltip={appearanceLabel}
          onClick={onCycleAppearance}
        >
          <Icon name="appearance" />
        </button>
        <RailButton label="设置" icon="settings" active={view === "settings"} onClick={() => onView("settings")} />
      </div>
    </aside>
  );
}
