// The page's own host on a plain record of the page's shared state, so that a flow can be run
// without drawing the page and judged by what it leaves: the view, the studio, the toast, the busy
// state, the tasks, and the calls that reached the fake shell (install one first, or the host runs
// as in a browser).
import { vi, type Mock } from "vitest";
import type { EngineStatus, InstalledThemeSummary } from "../../src/bridge/records";
import * as shell from "../../src/bridge/shell";
import { createPageHost, type PageHost } from "../../src/host/pageHost";
import type {
  ArtworkFamily,
  ImportTask,
  PendingApplyConfirmation,
  ShownToast,
  StudioSetup,
} from "../../src/host/pageState";
import type { ViewId } from "../../src/lib/view";

export interface PageRecord {
  view: ViewId;
  studioSetup: StudioSetup | null;
  versionsFamily: ArtworkFamily | null;
  highlighted: string | null;
  pendingApply: PendingApplyConfirmation | null;
  status: EngineStatus | null;
  themes: InstalledThemeSummary[];
  busyHolds: number;
  toast: ShownToast | null;
  tasks: ImportTask[];
}

export interface FakeHost {
  host: PageHost;
  /** The page's state as the host left it; it changes as answers arrive. */
  page: PageRecord;
  busy(): boolean;
  /** The toast's text, or null while none is shown. */
  toast(): string | null;
  /** The web view's confirmation dialog: answers `confirm` of the options. */
  confirm: Mock<(message: string) => boolean>;
  /** Called after every change of the page's state. */
  subscribe(listener: () => void): () => void;
}

export function fakeHost(options: { confirm?: boolean; now?: number; view?: ViewId } = {}): FakeHost {
  const page: PageRecord = {
    view: options.view ?? "library",
    studioSetup: null,
    versionsFamily: null,
    highlighted: null,
    pendingApply: null,
    status: null,
    themes: [],
    busyHolds: 0,
    toast: null,
    tasks: [],
  };
  const listeners = new Set<() => void>();
  const put = <K extends keyof PageRecord>(key: K) => (value: PageRecord[K]) => {
    page[key] = value;
    for (const listener of [...listeners]) {
      listener();
    }
  };
  const change =
    <K extends keyof PageRecord>(key: K) =>
    (next: (current: PageRecord[K]) => PageRecord[K]) =>
      put(key)(next(page[key]));
  const confirm = vi.fn((_message: string) => options.confirm ?? true);
  const host = createPageHost(
    { ...shell, confirm, now: () => options.now ?? 42 },
    {
      setView: put("view"),
      setStudioSetup: put("studioSetup"),
      setVersionsFamily: put("versionsFamily"),
      setHighlighted: put("highlighted"),
      setPendingApply: put("pendingApply"),
      setStatus: put("status"),
      setInstalledThemes: put("themes"),
      changeBusyHolds: change("busyHolds"),
      changeToast: change("toast"),
      changeTasks: change("tasks"),
    },
    page.view,
  );
  return {
    host,
    page,
    busy: () => page.busyHolds > 0,
    toast: () => page.toast?.text ?? null,
    confirm,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
