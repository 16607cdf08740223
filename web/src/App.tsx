// Root component: holds the page's shared state, draws the rail and the current view, and talks to the shell.
import { useCallback, useEffect, useRef, useState, type ChangeEvent } from "react";
import type { EngineStatus, InstalledThemeSummary } from "./bridge/records";
import {
  applyInstalledTheme,
  engineStatus,
  inShell,
  launchUrls,
  listenForNewUrls,
  listInstalledThemes,
  openUrl,
} from "./bridge/shell";
import { IconRail } from "./components/IconRail";
import { Toast } from "./components/Toast";
import { THEME_SITE_BASE } from "./config";
import { useAppearance } from "./hooks/useAppearance";
import { runInstallEngine, runRestoreOfficialAppearance, type EngineActionHost } from "./lib/engineActions";
import { errorText } from "./lib/errorText";
import { siteActionText } from "./lib/siteAddress";
import { freshStudioSetup, uploadStudioSetup, type StudioSetup } from "./lib/studioSetup";
import type { ViewId } from "./lib/view";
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
  const fileInput = useRef<HTMLInputElement>(null);
  // Every theme link seen in this run; adding to it must not redraw anything.
  const handledThemeLinks = useRef(new Set<string>());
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

  const handleThemeLinks = useCallback((urls: readonly string[]) => {
    for (const url of urls) {
      handledThemeLinks.current.add(url);
    }
  }, []);

  // The shell's event reaches the page through one subscription made at start;
  // it must always hand links to the current handler.
  const themeLinkHandler = useRef(handleThemeLinks);
  useEffect(() => {
    themeLinkHandler.current = handleThemeLinks;
  }, [handleThemeLinks]);

  useEffect(() => {
    void refreshStatus();
    void reloadList();
  }, [refreshStatus, reloadList]);

  useEffect(() => {
    if (view === "library") {
      void reloadList();
    }
  }, [view, reloadList]);

  useEffect(() => {
    if (!inShell()) {
      return undefined;
    }
    let mounted = true;
    let unsubscribe: (() => void) | null = null;
    launchUrls()
      .then((urls) => {
        if (mounted && urls.length > 0) {
          themeLinkHandler.current(urls);
        }
      })
      .catch(() => undefined);
    listenForNewUrls((urls) => {
      themeLinkHandler.current(urls);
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

  const openStudioFresh = useCallback((withChooser: boolean) => {
    setStudioSetup(freshStudioSetup(Date.now()));
    setView("create");
    if (withChooser) {
      // After the new setup has been taken, so a chosen file replaces it.
      window.setTimeout(() => fileInput.current?.click(), 0);
    }
  }, []);

  const onFileChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (file !== undefined) {
      setStudioSetup(uploadStudioSetup(file, Date.now()));
      setView("create");
    }
    // Emptied so that choosing the same file again is reported again.
    event.target.value = "";
  };

  const engineHost: EngineActionHost = {
    setBusy,
    showToast: setToast,
    refreshStatus,
    confirm: (message) => window.confirm(message),
  };

  const applyTheme = useCallback(
    async (themeId: string) => {
      setBusy(true);
      try {
        setToast((await applyInstalledTheme(themeId, false)).message);
        await refreshStatus();
      } catch (rejection) {
        setToast(errorText(rejection));
      } finally {
        setBusy(false);
      }
    },
    [refreshStatus],
  );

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
            onUploadImage={() => openStudioFresh(true)}
            onSiteAction={(path) => void siteAction(path)}
            onReload={() => void reloadList()}
          />
        )}
        {view === "create" && (
          <StudioView
            key={studioSetup.key}
            setup={studioSetup}
            busy={busy}
            setBusy={setBusy}
            showToast={setToast}
            engineInstalled={status?.installed === true}
            applyTheme={applyTheme}
            reloadList={reloadList}
            onChooseImage={() => fileInput.current?.click()}
          />
        )}
        {view === "history" && <HistoryView busy={busy} onSiteAction={(path) => void siteAction(path)} />}
        {view === "settings" && (
          <SettingsView
            appearance={appearance.preference}
            engineStatus={status}
            busy={busy}
            preview={preview}
            onAppearance={appearance.setPreference}
            onInstallEngine={() => void runInstallEngine(engineHost)}
            onRestore={() => void runRestoreOfficialAppearance(engineHost)}
          />
        )}
      </main>
      {toast !== "" && <Toast text={toast} onClose={() => setToast("")} />}
    </div>
  );
}
