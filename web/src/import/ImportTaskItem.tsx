// One entry of the import history: its stage, the theme and what the user can do next.
import { Icon } from "../components/Icon";
import type { ImportTask } from "../host/pageState";
import { STAGE_ICONS, STAGE_LABELS } from "./importTasks";

export interface ImportTaskItemProps {
  task: ImportTask;
  busy: boolean;
  onRetry(task: ImportTask): void;
  onViewInLibrary(themeId: string): void;
}

export function ImportTaskItem({ task, busy, onRetry, onViewInLibrary }: ImportTaskItemProps) {
  return (
    <article className={`download-task ${task.stage}`}>
      <span className="download-status-icon">
        <Icon name={STAGE_ICONS[task.stage]} />
      </span>
      <div className="download-task-texts">
        <span className="download-stage">{STAGE_LABELS[task.stage]}</span>
        <h3>{task.name ?? task.themeId}</h3>
        <p title={task.message}>{task.message}</p>
      </div>
      {(task.stage === "downloading" || task.stage === "installing") && (
        <span className="download-spinner" aria-hidden="true" />
      )}
      {task.stage === "installed" && (
        <button type="button" className="secondary-button" onClick={() => onViewInLibrary(task.themeId)}>
          在我的主题中查看
        </button>
      )}
      {task.stage === "failed" && (
        <button type="button" className="secondary-button" disabled={busy} onClick={() => onRetry(task)}>
          重试
        </button>
      )}
    </article>
  );
}
