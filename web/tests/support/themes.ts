// Installed themes as the shell describes them, for the page tests.
import type { EditableInstalledTheme, InstalledThemeSummary } from "../../src/bridge/records";

/** The first bytes of a PNG file: enough for every check the page makes itself. */
export const PNG = [137, 80, 78, 71];

/** What `read_installed_theme_for_edit` answers for the theme: a web theme's PNG, centred, unless overridden. */
export function editableTheme(
  summary: InstalledThemeSummary,
  overrides: Partial<EditableInstalledTheme> = {},
): EditableInstalledTheme {
  return {
    summary,
    localDraft: null,
    focusX: 0.5,
    focusY: 0.5,
    portraitFocusX: null,
    portraitFocusY: null,
    safeArea: "left",
    mime: "image/png",
    bytes: PNG,
    ...overrides,
  };
}
