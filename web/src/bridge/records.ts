// Records exchanged with the native side, as their JSON forms arrive in the page.

/** The one error record of every command: a stable code and an English message. */
export interface CommandError {
  code: string;
  message: string;
}

/** The answer of `engine_status`: whether the engine is installed and what it reports. */
export interface EngineStatus {
  platform: string;
  installed: boolean;
  /** "active" while a themed host session runs; "unknown" when the engine did not say. */
  session: string;
  kestroRunning: boolean;
  injectorAlive: boolean;
  themeName: string;
  detail: string;
}

/** The answer of `install_engine`, `restore_official_appearance` and `apply_installed_theme`. */
export interface EngineOperation {
  action: "install" | "restore" | "apply";
  success: boolean;
  /** Nothing was changed: the user has to agree (or close the host) first. */
  confirmationRequired: boolean;
  /** Chinese text that the page shows unchanged. */
  message: string;
}

export type Appearance = "light" | "dark" | "auto";
export type SafeArea = "left" | "right" | "center" | "none";
export type TaskMode = "ambient" | "focus";
export type VisualPreset = "immersive-gallery" | "minimal" | "classic";
export type Platform = "macos" | "windows";

export interface ThemeAuthor {
  name: string;
  url?: string;
}

export interface ThemeLicense {
  name: string;
  redistributionAllowed: boolean;
  url?: string;
}

export interface ThemeArtwork {
  url: string;
  mime: "image/png" | "image/jpeg" | "image/webp";
  bytes: number;
  width: number;
  height: number;
  sha256: string;
}

export interface ArtPlacement {
  focusX: number;
  focusY: number;
  portraitFocusX?: number;
  portraitFocusY?: number;
  safeArea: SafeArea;
  taskMode: TaskMode;
}

export interface Compatibility {
  platforms: Platform[];
  minDesktopVersion: string;
  engineRevision: string;
}

/** The description of a theme package, as `fetch_theme_manifest` answers it. */
export interface ThemeManifest {
  schemaVersion: number;
  id: string;
  name: string;
  author: ThemeAuthor;
  license: ThemeLicense;
  artwork: ThemeArtwork;
  appearance: Appearance;
  visualPreset: VisualPreset;
  art: ArtPlacement;
  compatibility: Compatibility;
}

/** The answer of `install_remote_theme`. */
export interface InstalledTheme {
  id: string;
  manifestPath: string;
  artworkPath: string;
}

/** One row of the library listing. */
export interface InstalledThemeSummary {
  id: string;
  name: string;
  appearance: Appearance;
  /** Rows with equal digests form one artwork family. */
  artworkSha256: string;
  source: "local" | "web";
  revision: number;
  /** Milliseconds since the Unix epoch; 0 when unknown. */
  modifiedAt: number;
}

/** The answer of `read_installed_theme_artwork`: the artwork's type and bytes. */
export interface InstalledThemeArtwork {
  mime: string;
  bytes: number[];
}

export type LocalAppearance = "light" | "dark";
export type LocalSafeArea = "left" | "center" | "right";

export interface LocalThemePalette {
  appearance: LocalAppearance;
  accent: string;
  surface: string;
  surfaceMuted: string;
  text: string;
  textMuted: string;
  border: string;
}

/** What the theme studio edits and sends to `save_local_theme`. */
export interface LocalThemeDraft {
  /** Absent until the draft belongs to a stored local theme. */
  id?: string | null;
  revision: number;
  name: string;
  eyebrow: string;
  headline: string;
  description: string;
  focusX: number;
  focusY: number;
  portraitFocusX?: number | null;
  portraitFocusY?: number | null;
  safeArea: LocalSafeArea;
  palette: LocalThemePalette;
}

/** The answer of `read_installed_theme_for_edit`. */
export interface EditableInstalledTheme {
  summary: InstalledThemeSummary;
  localDraft: LocalThemeDraft | null;
  focusX: number;
  focusY: number;
  portraitFocusX: number | null;
  portraitFocusY: number | null;
  safeArea: SafeArea;
  mime: string;
  bytes: number[];
}

/** The answer of `save_local_theme`. */
export interface SavedLocalTheme {
  id: string;
  revision: number;
  manifestPath: string;
  artworkPath: string;
}
