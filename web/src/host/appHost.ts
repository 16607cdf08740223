// What the page's flows need of the root component, the shell and the web view: one object that App builds once.
import type * as shell from "../bridge/shell";
import type { ImportTask } from "../import/importTasks";
import type { PendingApplyConfirmation } from "../library/pendingApply";
import type { ViewId } from "../lib/view";
import type { StudioSetup } from "../studio/studioSetup";
import type { Ticket } from "./latest";

/** Names one message of the toast, so that only what showed it takes it back. */
export type ToastId = number;

/** The shell calls that flows make; a test may answer them without a shell. */
export type FlowShellCalls = Pick<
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

/**
 * Each flow takes the part it uses, as a `Pick` of this one type. The members that act on an
 * answer take the ticket it was asked under, and act only while nothing newer has begun: an answer
 * changes only what nobody changed since it was asked for.
 */
export interface AppHost extends FlowShellCalls {
  /** The web view's own confirmation dialog. */
  confirm(message: string): boolean;
  now(): number;

  /** The page is busy until the returned release has run; busy while any hold remains. */
  holdBusy(): () => void;
  /** Replaces the toast; "" takes it away. */
  showToast(text: string): ToastId;
  /** Takes the toast away while it still shows that message; a newer one stays. */
  withdrawToast(id: ToastId): void;
  /** The status refresh; it reports its own failure in the toast. An older answer than one asked for since is dropped. */
  refreshStatus(): Promise<void>;
  /** The list reload; it reports its own failure in the toast. Of two that overlap, the last answer stays. */
  reloadList(): Promise<void>;

  /**
   * Starts an action whose answer may move the user. The user's next change of view, opening of
   * the studio or of a dialog, and every later such action, supersede it.
   */
  beginViewRequest(): Ticket;
  /**
   * Shows the view. Without a ticket it is the user's own step, which supersedes every pending
   * request unless that view is already shown; with a ticket that has been superseded it does
   * nothing. Answers whether the view is shown.
   */
  navigate(view: ViewId, by?: Ticket): boolean;
  /** Sets the studio setup and shows the studio, under the same rule as `navigate`. */
  openStudio(setup: StudioSetup, by?: Ticket): boolean;
  /** Shows the library with the theme's card highlighted, under the same rule as `navigate`. */
  showInLibrary(themeId: string, by?: Ticket): boolean;
  closeVersionsDialog(): void;
  /** Opens the restart dialog. */
  setPendingConfirmation(pending: PendingApplyConfirmation): void;
  /** The library's apply flow, with the restart not yet confirmed. */
  applyTheme(themeId: string): Promise<void>;

  /** Every theme link seen in this run. */
  handledLinks: Set<string>;
  /** Puts the task first, removing an earlier one of the same id, and starts a new run of it. */
  putTaskOnTop(task: ImportTask): Ticket;
  /** Replaces the task of the same id in its place while `run` is its latest run; answers whether it did. */
  updateTask(task: ImportTask, run: Ticket): boolean;
}
