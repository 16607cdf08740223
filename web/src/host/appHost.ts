// What the page's flows need of the root component, the shell and the web view: one object that App builds once.
import type * as shell from "../bridge/shell";
import type { ImportTask } from "../import/importTasks";
import type { PendingApplyConfirmation } from "../library/pendingApply";
import type { ViewId } from "../lib/view";
import type { StudioSetup } from "../studio/studioSetup";

/** A pending way into the studio, as `beginStudioRequest` hands it out. */
export type StudioRequest = number;

/** The shell calls that flows make; a test may answer them without a shell. */
type FlowShellCalls = Pick<
  typeof shell,
  | "inShell"
  | "fetchThemeManifest"
  | "installRemoteTheme"
  | "applyInstalledTheme"
  | "readInstalledThemeForEdit"
  | "saveLocalTheme"
  | "installEngine"
  | "restoreOfficialAppearance"
>;

/** Each flow takes the part it uses, as a `Pick` of this one type. */
export interface AppHost extends FlowShellCalls {
  /** The web view's own confirmation dialog. */
  confirm(message: string): boolean;
  now(): number;

  setBusy(on: boolean): void;
  showToast(text: string): void;
  /** Takes the toast away while it still shows `text`; a newer toast stays. */
  withdrawToast(text: string): void;
  /** The status refresh; it reports its own failure in the toast. */
  refreshStatus(): Promise<void>;
  /** The list reload; it reports its own failure in the toast. */
  reloadList(): Promise<void>;

  setView(view: ViewId): void;
  /** Highlights the theme's card in the library. */
  highlight(themeId: string): void;
  /**
   * Starts a way into the studio that opens it only once an answer has come. Any later start, and
   * any opening of the studio, supersede it.
   */
  beginStudioRequest(): StudioRequest;
  /**
   * Sets the studio setup and shows the studio, superseding every request still pending. With a
   * request that has been superseded it does nothing; answers whether it opened the studio.
   */
  openStudio(setup: StudioSetup, request?: StudioRequest): boolean;
  closeVersionsDialog(): void;
  /** Opens the restart dialog. */
  setPendingConfirmation(pending: PendingApplyConfirmation): void;
  /** The library's apply flow, with the restart not yet confirmed. */
  applyTheme(themeId: string): Promise<void>;

  /** Every theme link seen in this run. */
  handledLinks: Set<string>;
  /** Puts the task first, removing an earlier one of the same id. */
  putTaskOnTop(task: ImportTask): void;
  /** Replaces the task of the same id in its place. */
  updateTask(task: ImportTask): void;
}
