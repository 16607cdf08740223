// Root component: holds the page's shared state, draws the rail and the current view, and talks to the shell.
import {
  useCallback,
  useEffect,
  useEffectEvent,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ChangeEvent,
} from "react";
import type { EngineStatus, InstalledThemeSummary } from "./bridge/records";
import {
  applyInstalledTheme,
  engineStatus,
  fetchThemeManifest,
  inShell,
  installEngine,
  installRemoteTheme,
  launchUrls,
  listenForNewUrls,
  listInstalledThemes,
  openUrl,
  readInstalledThemeArtwork,
  readInstalledThemeForEdit,
  restoreOfficialAppearance,
  saveLocalTheme,
} from "./bridge/shell";
import { IconRail } from "./components/IconRail";
import { Toast } from "./components/Toast";
import { THEME_SITE_BASE } from "./config";
import { useAppearance } from "./hooks/useAppearance";
import type { AppHost } from "./host/appHost";
import { handleThemeLinks as runThemeLinks, runImport } from "./import/importFlow";
import { placeOnTop, replaceTask, type ImportTask } from "./import/importTasks";
import { runApply } from "./library/applyFlow";
import type { ArtworkFamily } from "./library/families";
import type { PendingApplyConfirmation } from "./library/pendingApply";
import { RestartDialog } from "./library/RestartDialog";
import { VersionsDialog } from "./library/VersionsDialog";
import { guardFileDrops } from "./lib/dropGuard";
import { errorText } from "./lib/errorText";
import { siteActionText } from "./lib/siteAddress";
import type { ViewId } from "./lib/view";
import { runInstallEngine, runRestoreOfficialAppearance } from "./settings/engineActions";
import { customiseInstalledTheme } from "./studio/customise";
import { freshStudioSetup, uploadStudioSetup, type StudioSetup } from "./studio/studioSetup";
import { applyTemplate, customiseTemplate } from "./templates/templateActions";
import { TemplatesSection } from "./templates/TemplatesSection";
import { HistoryView } from "./views/HistoryView";
import { LibraryView } from "./views/LibraryView";
import { SettingsView } from "./views/SettingsView";
import { StudioView } from "./views/StudioView";

export function App() {
  const appearance = useAppearance();
  const [view, setView] = useState<ViewId>("library");
  const [status, setStatus] = useState<EngineStatus | null>(null);
  const [busy, setBusy] = useState(false);
  const [toast, setToast] = useState("");
  const [installedThemes, setInstalledThemes] = useState<InstalledThemeSummary[]>([]);
  const [studioSetup, setStudioSetup] = useState<StudioSetup>(() => freshStudioSetup(Date.now()));
  const [importTasks, setImportTasks] = useState<ImportTask[]>([]);
  const [versionsFamily, setVersionsFamily] = useState<ArtworkFamily | null>(null);
  const [highlightedThemeId, setHighlightedThemeId] = useState<string | null>(null);
  const [pendingApply, setPendingApply] = useState<PendingApplyConfirmation | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  // Every theme link seen in this run; adding to it must not redraw anything.
  const handledThemeLinks = useRef(new Set<string>());
  // The newest way into the studio, counted up as each starts: the studio shows what the user
  // asked for last, so an answer that comes after a newer request has been made opens nothing.
  const latestStudioRequest = useRef(0);
  const preview = !inShell();

  const refreshStatus = useCallback(async () => {
    if (!inShell()) {
      return;
    }
    try {
      setStatus(await engineStatus());
    } catch (rejection) {
      setToast(errorText(rejection));
    }
  }, []);

  const reloadList = useCallback(async () => {
    if (!inShell()) {
      return;
    }
    try {
      setInstalledThemes(await listInstalledThemes());
    } catch (rejection) {
      setToast(errorText(rejection));
    }
  }, []);

  // What every flow needs of this component, the shell and the web view. Its members never
  // change, so it is built once and the views that take it are not redrawn for it.
  const host = useMemo<AppHost>(() => {
    const built: AppHost = {
      inShell,
      fetchThemeManifest,
      installRemoteTheme,
      applyInstalledTheme,
      readInstalledThemeForEdit,
      saveLocalTheme,
      installEngine,
      restoreOfficialAppearance,
      confirm: (message) => window.confirm(message),
      now: Date.now,
      setBusy,
      showToast: setToast,
      withdrawToast: (text) => setToast((shown) => (shown === text ? "" : shown)),
      refreshStatus,
      reloadList,
      setView,
      highlight: setHighlightedThemeId,
      beginStudioRequest: () => {
        latestStudioRequest.current += 1;
        return latestStudioRequest.current;
      },
      openStudio: (setup, request) => {
        if (request === undefined) {
          latestStudioRequest.current += 1;
        } else if (request !== latestStudioRequest.current) {
          return false;
        }
        setStudioSetup(setup);
        setView("create");
        return true;
      },
      closeVersionsDialog: () => setVersionsFamily(null),
      setPendingConfirmation: setPendingApply,
      applyTheme: (themeId) => runApply(built, themeId),
      handledLinks: handledThemeLinks.current,
      putTaskOnTop: (task) => setImportTasks((tasks) => placeOnTop(tasks, task)),
      updateTask: (task) => setImportTasks((tasks) => replaceTask(tasks, task)),
    };
    return built;
  }, [refreshStatus, reloadList]);

  // The shell's event reaches the page through one subscription made at start;
  // it must always hand links to the current handler.
  const handleThemeLinks = useEffectEvent((urls: readonly string[]) => {
    void runThemeLinks(host, urls);
  });

  // The start-up calls go out as soon as the first drawing is in the document, before the web
  // view paints it, rather than after that paint: the library's answer then arrives in time for
  // the next frame. They keep their order, after the look (itself a layout effect).
  // The list is read twice at start: here, as the frame's own start-up read, and by the library's
  // reload below, for which the first view counts as a switch to the library. The two reads ask the
  // same and the later answer replaces the earlier; nothing else depends on the second. Both stay:
  // status, list, list, launch links, subscription is the page's fixed start-up sequence, which its
  // start-up test pins.
  useLayoutEffect(() => {
    void refreshStatus();
    void reloadList();
  }, [refreshStatus, reloadList]);

  useEffect(() => guardFileDrops(window), []);

  useLayoutEffect(() => {
    if (view === "library") {
      void reloadList();
    }
  }, [view, reloadList]);

  useLayoutEffect(() => {
    if (!inShell()) {
      return undefined;
    }
    let mounted = true;
    let unsubscribe: (() => void) | null = null;
    launchUrls()
      .then((urls) => {
        if (mounted && urls.length > 0) {
          handleThemeLinks(urls);
        }
      })
      .catch(() => undefined);
    listenForNewUrls((urls) => {
      handleThemeLinks(urls);
    })
      .then((stop) => {
        if (mounted) {
          unsubscribe = stop;
        } else {
          stop();
        }
      })
      .catch(() => undefined);
    return () => {
      mounted = false;
      unsubscribe?.();
    };
  }, []);

  const openStudioFresh = useCallback(
    (withChooser: boolean) => {
      host.openStudio(freshStudioSetup(Date.now()));
      if (withChooser) {
        // After the new setup has been taken, so a chosen file replaces it.
        window.setTimeout(() => fileInput.current?.click(), 0);
      }
    },
    [host],
  );

  const onFileChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (file !== undefined) {
      host.openStudio(uploadStudioSetup(file, Date.now()));
    }
    // Emptied so that choosing the same file again is reported again.
    event.target.value = "";
  };

  const confirmRestart = () => {
    if (pendingApply !== null) {
      setPendingApply(null);
      void runApply(host, pendingApply.themeId, true);
    }
  };

  const cancelRestart = () => {
    if (pendingApply !== null) {
      setToast(pendingApply.cancelMessage);
      setPendingApply(null);
    }
  };

  const customiseTheme = useCallback(
    (theme: InstalledThemeSummary) => void customiseInstalledTheme(host, theme),
    [host],
  );

  const viewInLibrary = useCallback((themeId: string) => {
    setHighlightedThemeId(themeId);
    setView("library");
  }, []);

  const clearHighlight = useCallback(() => setHighlightedThemeId(null), []);

  const siteAction = useCallback(async (path: string) => {
    const text = await siteActionText({ base: THEME_SITE_BASE, inShell, openUrl }, path);
    if (text !== null) {
      setToast(text);
    }
  }, []);

  return (
    <div className="app-shell market-shell">
      <input
        ref={fileInput}
        className="hidden-file-input"
        type="file"
        accept="image/png,image/jpeg,image/webp"
        hidden
        onChange={onFileChosen}
      />
      <IconRail
        view={view}
        appearance={appearance.preference}
        onView={setView}
        onOpenStudio={() => openStudioFresh(false)}
        onCycleAppearance={appearance.cyclePreference}
      />
      <main className="market-content">
        {view === "library" && (
          <LibraryView
            themes={installedThemes}
            busy={busy}
            engineInstalled={status?.installed === true}
            highlightedThemeId={highlightedThemeId}
            readArtwork={preview ? null : readInstalledThemeArtwork}
            onUploadImage={() => openStudioFresh(true)}
            onSiteAction={(path) => void siteAction(path)}
            onReload={() => void reloadList()}
            onCustomise={customiseTheme}
            onApply={(themeId) => void host.applyTheme(themeId)}
            onShowVersions={setVersionsFamily}
            onHighlightDone={clearHighlight}
            templates={
              <TemplatesSection
                busy={busy}
                engineInstalled={status?.installed === true}
                onCustomise={(template) => void customiseTemplate(host, template)}
                onApply={(template) => void applyTemplate(host, template)}
              />
            }
          />
        )}
        {view === "create" && (
          <StudioView
            key={studioSetup.key}
            setup={studioSetup}
            busy={busy}
            host={host}
            engineInstalled={status?.installed === true}
            onChooseImage={() => fileInput.current?.click()}
          />
        )}
        {view === "history" && (
          <HistoryView
            tasks={importTasks}
            busy={busy}
            onSiteAction={(path) => void siteAction(path)}
            onRetry={(task) => void runImport(host, task.themeId, task.sourceUrl)}
            onViewInLibrary={viewInLibrary}
          />
        )}
        {view === "settings" && (
          <SettingsView
            appearance={appearance.preference}
            engineStatus={status}
            busy={busy}
            preview={preview}
            onAppearance={appearance.setPreference}
            onInstallEngine={() => void runInstallEngine(host)}
            onRestore={() => void runRestoreOfficialAppearance(host)}
          />
        )}
      </main>
      {toast !== "" && <Toast text={toast} onClose={() => setToast("")} />}
      {versionsFamily !== null && (
        <VersionsDialog
          family={versionsFamily}
          actionsDisabled={busy || status?.installed !== true}
          onClose={() => setVersionsFamily(null)}
          onCustomise={customiseTheme}
          onApply={(themeId) => void host.applyTheme(themeId)}
        />
      )}
      {pendingApply !== null && (
        <RestartDialog message={pendingApply.message} onCancel={cancelRestart} onConfirm={confirmRestart} />
      )}
    </div>
  );
}
