// The settings view: the manager's look, the engine's installation and the restore of the official appearance.
import type { EngineStatus } from "../bridge/records";
import { Icon } from "../components/Icon";
import "../styles/settings.css";
import { APPEARANCE_LABELS, APPEARANCE_PREFERENCES, type AppearancePreference } from "../lib/appearance";

interface SettingsViewProps {
  appearance: AppearancePreference;
  engineStatus: EngineStatus | null;
  busy: boolean;
  preview: boolean;
  onAppearance(preference: AppearancePreference): void;
  onInstallEngine(): void;
  onRestore(): void;
}

export function SettingsView({
  appearance,
  engineStatus,
  busy,
  preview,
  onAppearance,
  onInstallEngine,
  onRestore,
}: SettingsViewProps) {
  const installed = engineStatus?.installed === true;
  const engineLabel = engineStatus?.session === "active" ? "主题运行中" : "引擎已安装";
  return (
    <section className="settings-page page-pad page-scroll">
      <header className="page-heading">
        <div>
          <span className="eyebrow">SETTINGS &amp; RECOVERY</span>
          <h1>设置</h1>
          <p>管理外观、Nimbrel Skin 引擎和官方外观恢复。</p>
        </div>
      </header>
      <div className="settings-grid-new">
        <article className="setting-card">
          <span className="setting-icon">
            <Icon name="appearance" />
          </span>
          <h2>应用外观</h2>
          <p>选择管理器界面的显示方式。</p>
          <div className="appearance-options">
            {APPEARANCE_PREFERENCES.map((preference) => (
              <button
                key={preference}
                type="button"
                className={preference === appearance ? "active" : undefined}
                aria-pressed={preference === appearance}
                onClick={() => onAppearance(preference)}
              >
                {APPEARANCE_LABELS[preference]}
              </button>
            ))}
          </div>
        </article>
        <article className="setting-card">
          <span className="setting-icon">
            <Icon name="sparkle" />
          </span>
          <h2>Nimbrel Skin 引擎</h2>
          <p>{installed ? `${engineLabel}，可以安全应用本地主题。` : "首次使用前需要安装受管主题引擎。"}</p>
          <button type="button" className="primary-button" disabled={busy || preview} onClick={onInstallEngine}>
            {installed ? "重新安装引擎" : "安装引擎"}
          </button>
        </article>
        <article className="setting-card">
          <span className="setting-icon danger">
            <Icon name="refresh" />
          </span>
          <h2>恢复官方外观</h2>
          <p>停止主题会话，并重新启动普通 Kestro。</p>
          <button type="button" className="danger-button" disabled={busy || preview || !installed} onClick={onRestore}>
            恢复官方外观
          </button>
        </article>
      </div>
      <p className="unofficial-new">Kestro Theme 为非官方项目，并非 Kestro 开发团队的官方产品。</p>
    </section>
  );
}
