// What the page's flows need of the root component, the shell and the web view: one object that App builds once.
import type * as shell from "../bridge/shell";
import type { ViewId } from "../lib/view";
import type { Ticket } from "./latest";
import type { ImportTask, PendingApplyConfirmation, StudioSetup, ToastId } from "./pageState";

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
  /** The status refresh; it reports its own failure in the toast. The status asked for last wins. */
  refreshStatus(): Promise<void>;
  /** The list reload; it reports its own failure in the toast. The list asked for last wins. */
  reloadList(): Promise<void>;

  /**
   * Starts an action whose answer may move the user. The user's next change of view, opening of
   * the studio or of a dialog, and every later such action, supersede it.
   */
  beginViewRequest(): Ticket;
  /**
   * Shows the view. Without a ticket it is the user's own step, which supersedes every pending
   * request unless that view is already shown. With a ticket it is an answer's, which does
   * nothing once superseded, or while the user is in a studio that holds unsaved work. Answers
   * whether the view is shown.
   */
  navigate(view: ViewId, by?: Ticket): boolean;
  /** Sets the studio setup and shows the studio, under the same rule as `navigate`. */
  openStudio(setup: StudioSetup, by?: Ticket): boolean;
  /** Shows the library with the theme's card highlighted, under the same rule as `navigate`. */
  showInLibrary(themeId: string, by?: Ticket): boolean;
  /**
   * The studio shown holds work that is not saved until the returned release has run; meanwhile
   * no answer takes the user out of it, whenever the work was done.
   */
  holdUnsavedWork(): () => void;
  /**
   * Closes the versions dialog. With a ticket, only while nothing newer has begun in the lane
   * "view": a dialog that the user opened since the ticket's action began stays open.
   */
  closeVersionsDialog(by?: Ticket): void;
  /** Opens the restart dialog. */
  setPendingConfirmation(pending: PendingApplyConfirmation): void;

  /** Every theme link seen in this run. */
  handledLinks: Set<string>;
  /**
   * Starts a new run of the task, put first in its list (an earlier task of the same id leaves its
   * place). A run that has set its task "installing" has sent its install and keeps the task until
   * it sets "installed" or "failed": a new run waits for that, and answers null when the theme was
   * installed, as then there is nothing left to run.
   */
  beginTaskRun(task: ImportTask): Promise<Ticket | null>;
  /** Replaces the task of the same id in its place while `run` is its latest run; answers whether it did. */
  updateTask(task: ImportTask, run: Ticket): boolean;
}
