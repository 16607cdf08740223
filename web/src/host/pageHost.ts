// The page's host: where the flows' answers meet the page's shared state, and so the one place that
// keeps the rule that an answer changes only what nobody changed since it was asked for.
import type { EngineStatus, InstalledThemeSummary } from "../bridge/records";
import type * as shell from "../bridge/shell";
import { placeOnTop, replaceTask, type ImportTask } from "../import/importTasks";
import { runApply } from "../library/applyFlow";
import type { ArtworkFamily } from "../library/families";
import type { PendingApplyConfirmation } from "../library/pendingApply";
import { errorText } from "../lib/errorText";
import type { ViewId } from "../lib/view";
import type { StudioSetup } from "../studio/studioSetup";
import type { AppHost, FlowShellCalls, ToastId } from "./appHost";
import { createLatest, type Ticket } from "./latest";

export interface ShownToast {
  id: ToastId;
  text: string;
}

/** What the host takes from the shell and the web view. */
export interface HostOutside extends FlowShellCalls, Pick<typeof shell, "engineStatus" | "listInstalledThemes"> {
  confirm(message: string): boolean;
  now(): number;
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

export interface PageHost extends AppHost {
  /** Opens the versions dialog: the user's own step, which supersedes every pending request. */
  showVersions(family: ArtworkFamily): void;
}

export function createPageHost(outside: HostOutside, page: PageState, startView: ViewId): PageHost {
  const latest = createLatest();
  let shownView = startView;
  let lastToast = 0;

  const show = (view: ViewId) => {
    shownView = view;
    page.setView(view);
  };

  // Whether an answer under `by` may move the user; without a ticket the step is the user's own,
  // and it supersedes what is pending.
  const mayMove = (by: Ticket | undefined) => {
    if (by !== undefined) {
      return latest.current(by);
    }
    latest.begin("view");
    return true;
  };

  const showToast = (text: string): ToastId => {
    lastToast += 1;
    const id = lastToast;
    page.changeToast(() => (text === "" ? null : { id, text }));
    return id;
  };

  // The two shared reads: nothing outside the shell; a failure goes to the toast; an outcome that
  // no longer `counts` shows nothing.
  const read = async <T>(ask: () => Promise<T>, keep: (value: T) => void, counts: () => boolean = () => true) => {
    if (!outside.inShell()) {
      return;
    }
    try {
      const value = await ask();
      if (counts()) {
        keep(value);
      }
    } catch (rejection) {
      if (counts()) {
        showToast(errorText(rejection));
      }
    }
  };

  const navigate = (view: ViewId, by?: Ticket) => {
    if (by === undefined && view === shownView) {
      return true;
    }
    if (!mayMove(by)) {
      return false;
    }
    show(view);
    return true;
  };

  const host: PageHost = {
    inShell: outside.inShell,
    fetchThemeManifest: outside.fetchThemeManifest,
    installRemoteTheme: outside.installRemoteTheme,
    applyInstalledTheme: outside.applyInstalledTheme,
    readInstalledThemeForEdit: outside.readInstalledThemeForEdit,
    saveLocalTheme: outside.saveLocalTheme,
    installEngine: outside.installEngine,
    restoreOfficialAppearance: outside.restoreOfficialAppearance,
    confirm: outside.confirm,
    now: outside.now,

    holdBusy: () => {
      page.changeBusyHolds((holds) => holds + 1);
      let held = true;
      return () => {
        if (held) {
          held = false;
          page.changeBusyHolds((holds) => holds - 1);
        }
      };
    },
    showToast,
    withdrawToast: (id) => page.changeToast((shown) => (shown?.id === id ? null : shown)),
    refreshStatus: () => {
      const asked = latest.begin("status");
      return read(outside.engineStatus, page.setStatus, () => latest.current(asked));
    },
    reloadList: () => read(outside.listInstalledThemes, page.setInstalledThemes),

    beginViewRequest: () => latest.begin("view"),
    navigate,
    openStudio: (setup, by) => {
      if (!mayMove(by)) {
        return false;
      }
      page.setStudioSetup(setup);
      show("create");
      return true;
    },
    showInLibrary: (themeId, by) => {
      if (!navigate("library", by)) {
        return false;
      }
      page.setHighlighted(themeId);
      return true;
    },
    showVersions: (family) => {
      latest.begin("view");
      page.setVersionsFamily(family);
    },
    closeVersionsDialog: () => page.setVersionsFamily(null),
    setPendingConfirmation: page.setPendingApply,
    applyTheme: (themeId) => runApply(host, themeId),

    handledLinks: new Set<string>(),
    putTaskOnTop: (task) => {
      const run = latest.begin(`import:${task.id}`);
      page.changeTasks((tasks) => placeOnTop(tasks, task));
      return run;
    },
    updateTask: (task, run) => {
      if (!latest.current(run)) {
        return false;
      }
      page.changeTasks((tasks) => replaceTask(tasks, task));
      return true;
    },
  };
  return host;
}
