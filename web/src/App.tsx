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
import { createPageHost } from "./host/pageHost";
import type {
  ArtworkFamily,
  ImportTask,
  PendingApplyConfirmation,
  ShownToast,
  StudioSetup,
} from "./host/pageState";
import { handleThemeLinks as runThemeLinks, runImport } from "./import/importFlow";
import { runApply } from "./library/applyFlow";
import { RestartDialog } from "./library/RestartDialog";
import { VersionsDialog } from "./library/VersionsDialog";
import { guardFileDrops } from "./lib/dropGuard";
import { siteActionText } from "./lib/siteAddress";
import type { ViewId } from "./lib/view";
import { runInstallEngine, runRestoreOfficialAppearance } from "./settings/engineActions";
import { customiseInstalledTheme } from "./studio/customise";
import { IMAGE_ACCEPT } from "./studio/imagePreparation";
import { freshStudioSetup, uploadStudioSetup } from "./studio/studioSetup";
import { applyTemplate, customiseTemplate } from "./templates/templateActions";
import { TemplatesSection } from "./templates/TemplatesSection";
import { HistoryView } from "./views/HistoryView";
import { LibraryView } from "./views/LibraryView";
import { SettingsView } from "./views/SettingsView";
import { StudioView } from "./views/StudioView";

const START_VIEW: ViewId = "library";

export function App() {
  const appearance = useAppearance();
  const [view, setView] = useState<ViewId>(START_VIEW);
  const [status, setStatus] = useState<EngineStatus | null>(null);
  // One hold per running operation: the page is busy until the last of them has ended.
  const [busyHolds, setBusyHolds] = useState(0);
  const [toast, setToast] = useState<ShownToast | null>(null);
  const [installedThemes, setInstalledThemes] = useState<InstalledThemeSummary[]>([]);
  const [studioSetup, setStudioSetup] = useState<StudioSetup>(() => freshStudioSetup(Date.now()));
  const [importTasks, setImportTasks] = useState<ImportTask[]>([]);
  const [versionsFamily, setVersionsFamily] = useState<ArtworkFamily | null>(null);
  const [highlightedThemeId, setHighlightedThemeId] = useState<string | null>(null);
  const [pendingApply, setPendingApply] = useState<PendingApplyConfirmation | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const preview = !inShell();
  const busy = busyHolds > 0;

  // What every flow needs of this component, the shell and the web view, and the one writer of
  // the state above that answers reach. Its members never change, so it is built once and the
  // views that take it are not redrawn for it.
  const host = useMemo(
    () =>
      createPageHost(
        {
          inShell,
          fetchThemeManifest,
          installRemoteTheme,
          applyInstalledTheme,
          readInstalledThemeForEdit,
          saveLocalTheme,
          installEngine,
          restoreOfficialAppearance,
          engineStatus,
          listInstalledThemes,
          confirm: (message) => window.confirm(message),
          now: Date.now,
        },
        {
          setView,
          setStudioSetup,
          setVersionsFamily,
          setHighlighted: setHighlightedThemeId,
          setPendingApply,
          setStatus,
          setInstalledThemes,
          changeBusyHolds: setBusyHolds,
          changeToast: setToast,
          changeTasks: setImportTasks,
        },
        START_VIEW,
      ),
    [],
  );

  // The shell's event reaches the page through one subscription made at start;
  // it must always hand links to the current handler.
  const handleThemeLinks = useEffectEvent((urls: readonly string[]) => {
    void runThemeLinks(host, urls);
  });

  // The start-up calls go out as soon as the first drawing is in the document, before the web
  // view paints it, rather than after that paint: the library's answer then arrives in time for
  // the next frame. They keep their order, after the look (itself a layout effect). The list is
  // read once, as the library is the first view shown; the host reads it again whenever it shows
  // the library later.
  useLayoutEffect(() => {
    void host.refreshStatus();
    void host.reloadList();
  }, [host]);

  useEffect(() => guardFileDrops(window), []);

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
      host.showToast(pendingApply.cancelMessage);
      setPendingApply(null);
    }
  };

  const customiseTheme = useCallback(
    (theme: InstalledThemeSummary) => void customiseInstalledTheme(host, theme),
    [host],
  );

  const viewInLibrary = useCallback((themeId: string) => void host.showInLibrary(themeId), [host]);

  const clearHighlight = useCallback(() => setHighlightedThemeId(null), []);

  const siteAction = useCallback(
    async (path: string) => {
      const text = await siteActionText({ base: THEME_SITE_BASE, inShell, openUrl }, path);
      if (text !== null) {
        host.showToast(text);
      }
    },
    [host],
  );

  return (
    <div className="app-shell market-shell">
      <input
        ref={fileInput}
        className="hidden-file-input"
        type="file"
        accept={IMAGE_ACCEPT}
        hidden
        onChange={onFileChosen}
      />
      <IconRail
        view={view}
        appearance={appearance.preference}
        onView={(to) => void host.navigate(to)}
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
            onReload={() => void host.reloadList()}
            onCustomise={customiseTheme}
            onApply={(themeId) => void runApply(host, themeId)}
            onShowVersions={host.showVersions}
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
      {toast !== null && <Toast text={toast.text} onClose={() => host.withdrawToast(toast.id)} />}
      {versionsFamily !== null && (
        <VersionsDialog
          family={versionsFamily}
          actionsDisabled={busy || status?.installed !== true}
          onClose={host.closeVersionsDialog}
          onCustomise={customiseTheme}
          onApply={(themeId) => void runApply(host, themeId)}
        />
      )}
      {pendingApply !== null && (
        <RestartDialog message={pendingApply.message} onCancel={cancelRestart} onConfirm={confirmRestart} />
      )}
    </div>
  );
}
