// The manager's own look: the stored preference, its labels, its cycle and the look it resolves to.

export type AppearancePreference = "system" | "light" | "dark";
export type ResolvedAppearance = "light" | "dark";

export const APPEARANCE_STORAGE_KEY = "kestro-theme-appearance";
export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

/** In the order of the look button's cycle and of the settings' segmented control. */
export const APPEARANCE_PREFERENCES: readonly AppearancePreference[] = ["system", "light", "dark"];

export const APPEARANCE_LABELS: Readonly<Record<AppearancePreference, string>> = {
  system: "跟随系统",
  light: "浅色模式",
  dark: "深色模式",
};

function isPreference(value: unknown): value is AppearancePreference {
  return APPEARANCE_PREFERENCES.some((preference) => preference === value);
}

/** The stored preference; anything unknown (or storage that cannot be read) is "system". */
export function readStoredPreference(storage: Pick<Storage, "getItem"> | undefined): AppearancePreference {
  let stored: string | null = null;
  try {
    stored = storage?.getItem(APPEARANCE_STORAGE_KEY) ?? null;
  } catch {
    stored = null;
  }
  return isPreference(stored) ? stored : "system";
}

export function storePreference(storage: Pick<Storage, "setItem"> | undefined, preference: AppearancePreference): void {
  try {
    storage?.setItem(APPEARANCE_STORAGE_KEY, preference);
  } catch {
    // Storage can be full or switched off; the look still changes for this run.
  }
}

export function nextPreference(preference: AppearancePreference): AppearancePreference {
  const index = APPEARANCE_PREFERENCES.indexOf(preference);
  return APPEARANCE_PREFERENCES[(index + 1) % APPEARANCE_PREFERENCES.length] ?? "system";
}

/**
 * `systemDark` is the dark-scheme media query's match, or undefined where the
 * web view cannot match media queries: then "system" falls back to dark, the
 * look the application was designed in.
 */
export function resolveAppearance(preference: AppearancePreference, systemDark: boolean | undefined): ResolvedAppearance {
  if (preference !== "system") {
    return preference;
  }
  return systemDark === false ? "light" : "dark";
}
