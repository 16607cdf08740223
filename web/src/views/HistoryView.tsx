// The import history: this run's theme-link imports.
import { Icon } from "../components/Icon";
import { ImportTaskItem } from "../import/ImportTaskItem";
import type { ImportTask } from "../host/pageState";
import "../styles/history.css";

export interface HistoryViewProps {
  tasks: readonly ImportTask[];
  busy: boolean;
  onSiteAction(path: string): void;
  onRetry(task: ImportTask): void;
  onViewInLibrary(themeId: string): void;
}

export function HistoryView({ tasks, busy, onSiteAction, onRetry, onViewInLibrary }: HistoryViewProps) {
  return (
    <section className="downloads-page page-pad page-scroll">
      <header className="page-heading">
        <div>
          <span className="eyebrow">IMPORT HISTORY</span>
          <h1>导入记录</h1>
          <p>这里显示本次打开应用后的 Web 主题导入状态。</p>
        </div>
        <div className="heading-actions">
          <button type="button" className="secondary-button header-button" onClick={() => onSiteAction("/")}>
            <Icon name="web" size={18} />
            浏览 Web 主题
          </button>
        </div>
      </header>
      <section className="download-section" aria-labelledby="import-task-title">
        <header className="download-section-heading">
          <span className="download-badge">01</span>
          <div>
            <h2 id="import-task-title">本次导入</h2>
            <p>关闭应用后记录会清空，已经安装的主题不会丢失。</p>
          </div>
          <span className="download-count">{tasks.length}</span>
        </header>
        {tasks.length > 0 ? (
          <div className="download-task-list">
            {tasks.map((task) => (
              <ImportTaskItem key={task.id} task={task} busy={busy} onRetry={onRetry} onViewInLibrary={onViewInLibrary} />
            ))}
          </div>
        ) : (
          <div className="compact-empty">
            <Icon name="history" size={24} />
            <div>
              <h3>还没有导入记录</h3>
              <p>在 Web 主题站点击“导入桌面应用”后，进度会显示在这里。</p>
            </div>
            <button type="button" className="secondary-button" onClick={() => onSiteAction("/")}>
              前往 Web 主题站
            </button>
          </div>
        )}
      </section>
    </section>
  );
}
