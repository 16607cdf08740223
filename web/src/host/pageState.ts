// The page's shared state that answers reach: its records, which the feature folders build and
// draw, and the root component's setters, through which the host alone writes them.
import type { EngineStatus, InstalledThemeSummary, LocalThemeDraft } from "../bridge/records";
import type { ViewId } from "../lib/view";

/** Names one message of the toast, so that only what showed it takes it back. */
export type ToastId = number;

export interface ShownToast {
  id: ToastId;
  text: string;
}

export type StudioMode = "new" | "web-copy" | "edit-local";

/** What the theme studio starts from; a new key rebuilds the studio with all its state. */
export interface StudioSetup {
  key: string;
  mode: StudioMode;
  /** The image file to prepare when the studio opens. */
  file: File | null;
  /** The draft to start from; null for the default draft. */
  draft: LocalThemeDraft | null;
}

/** Installed themes that share one artwork: the versions dialog shows one. */
export interface ArtworkFamily {
  artworkSha256: string;
  /** In version order; never empty. */
  versions: InstalledThemeSummary[];
  /** The first of the versions. */
  primary: InstalledThemeSummary;
}

/** The restart dialog's content: an apply that waits for the user to allow restarting the host. */
export interface PendingApplyConfirmation {
  themeId: string;
  message: string;
  cancelMessage: string;
}

export type ImportStage = "downloading" | "installing" | "installed" | "failed";

/** One entry of the import history per theme id and manifest address. */
export interface ImportTask {
  /** The theme id, ":" and the manifest address. */
  id: string;
  themeId: string;
  sourceUrl: string;
  /** The manifest's name once known; absent before that and after a failure. */
  name: string | null;
  stage: ImportStage;
  message: string;
}

/** Puts the task first; an earlier task with the same id leaves its place. */
export function placeOnTop(tasks: readonly ImportTask[], task: ImportTask): ImportTask[] {
  return [task, ...tasks.filter((other) => other.id !== task.id)];
}

/** Replaces the task with the same id where it stands. */
export function replaceTask(tasks: readonly ImportTask[], task: ImportTask): ImportTask[] {
  return tasks.map((other) => (other.id === task.id ? task : other));
}

type Change<T> = (change: (current: T) => T) => void;

/** The root component's shared state, through its setters: every answer reaches it through the host. */
export interface PageState {
  setView(view: ViewId): void;
  setStudioSetup(setup: StudioSetup): void;
  setVersionsFamily(family: ArtworkFamily | null): void;
  setHighlighted(themeId: string | null): void;
  setPendingApply(pending: PendingApplyConfirmation | null): void;
  setStatus(status: EngineStatus): void;
  setInstalledThemes(themes: InstalledThemeSummary[]): void;
  changeBusyHolds: Change<number>;
  changeToast: Change<ShownToast | null>;
  changeTasks: Change<ImportTask[]>;
}
