// Typed calls through the desktop shell's script bridge: the ten commands and the shell's own four.
import type {
  EditableInstalledTheme,
  EngineOperation,
  EngineStatus,
  InstalledTheme,
  InstalledThemeArtwork,
  InstalledThemeSummary,
  LocalThemeDraft,
  SavedLocalTheme,
  ThemeManifest,
} from "./records";

/** The object that the shell injects into every page load of its window. */
export interface KestroShellBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): Promise<void>;
}

declare global {
  interface Window {
    __KESTRO_SHELL__?: KestroShellBridge;
  }
}

/** The event through which theme links reach a page that is already running. */
export const NEW_URL_EVENT = "url-scheme://new-url";

/** True when the page runs inside the desktop shell (the bridge is present right now). */
export function inShell(): boolean {
  return typeof window !== "undefined" && window.__KESTRO_SHELL__ !== undefined;
}

function bridge(): KestroShellBridge {
  const found = window.__KESTRO_SHELL__;
  if (found === undefined) {
    throw new Error("The Kestro Theme desktop shell is not available.");
  }
  return found;
}

// The bridge hands back parsed JSON; the command's record type is what the
// native side promises for that command.
async function invoke<T>(cmd: string, args: Record<string, unknown>): Promise<T> {
  return (await bridge().invoke(cmd, args)) as T;
}

export function engineStatus(): Promise<EngineStatus> {
  return invoke("engine_status", {});
}

export function installEngine(): Promise<EngineOperation> {
  return invoke("install_engine", {});
}

export function restoreOfficialAppearance(restartConfirmed: boolean): Promise<EngineOperation> {
  return invoke("restore_official_appearance", { restartConfirmed });
}

export function installRemoteTheme(sourceUrl: string, expectedThemeId: string): Promise<InstalledTheme> {
  return invoke("install_remote_theme", { sourceUrl, expectedThemeId });
}

export function fetchThemeManifest(sourceUrl: string, expectedThemeId: string): Promise<ThemeManifest> {
  return invoke("fetch_theme_manifest", { sourceUrl, expectedThemeId });
}

export function listInstalledThemes(): Promise<InstalledThemeSummary[]> {
  return invoke("list_installed_themes", {});
}

export function readInstalledThemeArtwork(themeId: string): Promise<InstalledThemeArtwork> {
  return invoke("read_installed_theme_artwork", { themeId });
}

export function readInstalledThemeForEdit(themeId: string): Promise<EditableInstalledTheme> {
  return invoke("read_installed_theme_for_edit", { themeId });
}

export function applyInstalledTheme(themeId: string, restartConfirmed: boolean): Promise<EngineOperation> {
  return invoke("apply_installed_theme", { themeId, restartConfirmed });
}

export function saveLocalTheme(draft: LocalThemeDraft, imageBytes: number[]): Promise<SavedLocalTheme> {
  return invoke("save_local_theme", { draft, imageBytes });
}

function urlList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
}

/** The theme links with which the application was launched (empty when there are none). */
export async function launchUrls(): Promise<string[]> {
  return urlList(await bridge().invoke("shell|launch_urls", {}));
}

/** Subscribes to theme links that arrive while the page runs; resolves with the unsubscribe operation. */
export async function listenForNewUrls(handler: (urls: string[]) => void): Promise<() => void> {
  const shell = bridge();
  const id = await shell.listen(NEW_URL_EVENT, (payload) => {
    handler(urlList(payload));
  });
  return () => {
    // A failed unsubscribe leaves nothing for the page to do.
    shell.unlisten(NEW_URL_EVENT, id).catch(() => undefined);
  };
}

/** Opens an HTTPS address in the system's default browser. */
export async function openUrl(url: string): Promise<void> {
  await bridge().invoke("shell|open_url", { url });
}
