// The page's host: where the flows' answers meet the page's shared state, and so the one place that
// keeps the rule that an answer changes only what nobody changed since it was asked for.
import type * as shell from "../bridge/shell";
import { failureText } from "../lib/errorText";
import type { ViewId } from "../lib/view";
import type { AppHost, FlowShellCalls } from "./appHost";
import { createLatest, type Ticket } from "./latest";
import { placeOnTop, replaceTask, type ArtworkFamily, type PageState, type ToastId } from "./pageState";

/** What the host takes from the shell and the web view. */
export interface HostOutside extends FlowShellCalls, Pick<typeof shell, "engineStatus" | "listInstalledThemes"> {
  confirm(message: string): boolean;
  now(): number;
}

export interface PageHost extends AppHost {
  /** Opens the versions dialog: the user's own step, which supersedes every pending request. */
  showVersions(family: ArtworkFamily): void;
}

/** A run of an import task that has sent its install: `ended` resolves as it ends, with whether it installed the theme. */
interface InstallingRun {
  ended: Promise<boolean>;
  end(installed: boolean): void;
}

/** Counts a hold by `count(1)` now and `count(-1)` when the returned release first runs. */
function hold(count: (step: 1 | -1) => void): () => void {
  count(1);
  let held = true;
  return () => {
    if (held) {
      held = false;
      count(-1);
    }
  };
}

function installingRun(): InstallingRun {
  let end: (installed: boolean) => void = () => undefined;
  const ended = new Promise<boolean>((resolve) => {
    end = resolve;
  });
  return { ended, end };
}

export function createPageHost(outside: HostOutside, page: PageState, startView: ViewId): PageHost {
  const latest = createLatest();
  let shownView = startView;
  // Holds of the studio shown on work that it has not saved.
  let unsavedWork = 0;
  let lastToast = 0;
  // Per task id, the run whose install is out, until it ends.
  const installing = new Map<string, InstallingRun>();

  const showToast = (text: string): ToastId => {
    lastToast += 1;
    const id = lastToast;
    page.changeToast(() => (text === "" ? null : { id, text }));
    return id;
  };

  // The two shared reads: nothing outside the shell. The value asked for last wins, so that an
  // older answer never hides what a newer one showed (a theme that an import or a save just added
  // and highlighted). A failure goes to the toast unless a newer read has begun since, whose
  // outcome is the one that counts.
  const read = async <T>(lane: "status" | "list", ask: () => Promise<T>, keep: (value: T) => void, operation: string) => {
    if (!outside.inShell()) {
      return;
    }
    const asked = latest.begin(lane);
    try {
      const value = await ask();
      if (latest.take(asked)) {
        keep(value);
      }
    } catch (rejection) {
      if (latest.current(asked)) {
        showToast(failureText(rejection, operation));
      }
    }
  };

  const reloadList = () => read("list", outside.listInstalledThemes, page.setInstalledThemes, "刷新我的主题");

  // Every view shows what it draws as it stands when it is shown: the library reads the list anew.
  const show = (view: ViewId) => {
    if (view === shownView) {
      return;
    }
    shownView = view;
    page.setView(view);
    if (view === "library") {
      void reloadList();
    }
  };

  // Makes a move of what the user sees. Without a ticket it is the user's own step, which always
  // happens and supersedes every pending request. With one it is an answer's, which happens only
  // while nothing newer has begun and would not take the user out of a studio with unsaved work.
  const move = (by: Ticket | undefined, step: () => void): boolean => {
    if (by === undefined) {
      latest.begin("view");
    } else if (!latest.current(by) || (shownView === "create" && unsavedWork > 0)) {
      return false;
    }
    step();
    return true;
  };

  const navigate = (view: ViewId, by?: Ticket) => {
    if (by === undefined && view === shownView) {
      return true;
    }
    return move(by, () => show(view));
  };

  return {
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

    holdBusy: () => hold((step) => page.changeBusyHolds((holds) => holds + step)),
    showToast,
    withdrawToast: (id) => page.changeToast((shown) => (shown?.id === id ? null : shown)),
    refreshStatus: () => read("status", outside.engineStatus, page.setStatus, "读取引擎状态"),
    reloadList,

    beginViewRequest: () => latest.begin("view"),
    navigate,
    openStudio: (setup, by) =>
      move(by, () => {
        page.setStudioSetup(setup);
        show("create");
      }),
    showInLibrary: (themeId, by) => {
      if (!navigate("library", by)) {
        return false;
      }
      page.setHighlighted(themeId);
      return true;
    },
    holdUnsavedWork: () =>
      hold((step) => {
        unsavedWork += step;
      }),
    showVersions: (family) => move(undefined, () => page.setVersionsFamily(family)),
    closeVersionsDialog: (by) => {
      if (by === undefined || latest.current(by)) {
        page.setVersionsFamily(null);
      }
    },
    setPendingConfirmation: page.setPendingApply,

    handledLinks: new Set<string>(),
    beginTaskRun: async (task) => {
      for (let run = installing.get(task.id); run !== undefined; run = installing.get(task.id)) {
        if (await run.ended) {
          return null;
        }
      }
      const run = latest.begin(`import:${task.id}`);
      page.changeTasks((tasks) => placeOnTop(tasks, task));
      return run;
    },
    updateTask: (task, run) => {
      if (!latest.current(run)) {
        return false;
      }
      page.changeTasks((tasks) => replaceTask(tasks, task));
      if (task.stage === "installing") {
        installing.set(task.id, installingRun());
      } else if (task.stage === "installed" || task.stage === "failed") {
        installing.get(task.id)?.end(task.stage === "installed");
        installing.delete(task.id);
      }
      return true;
    },
  };
}
