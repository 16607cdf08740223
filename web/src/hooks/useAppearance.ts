// The manager look as state of the root component, kept in step with storage, the system scheme and the document.
import { useCallback, useLayoutEffect, useState } from "react";
import {
  DARK_SCHEME_QUERY,
  nextPreference,
  readStoredPreference,
  resolveAppearance,
  storePreference,
  type AppearancePreference,
} from "../lib/appearance";

function storage(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

function darkSchemeQuery(): MediaQueryList | undefined {
  return typeof window.matchMedia === "function" ? window.matchMedia(DARK_SCHEME_QUERY) : undefined;
}

export interface AppearanceControl {
  preference: AppearancePreference;
  setPreference(preference: AppearancePreference): void;
  cyclePreference(): void;
}

export function useAppearance(): AppearanceControl {
  const [preference, setPreferenceState] = useState<AppearancePreference>(() => readStoredPreference(storage()));

  // Before the first paint, so a light preference never flashes dark.
  useLayoutEffect(() => {
    const query = darkSchemeQuery();
    const apply = () => {
      document.documentElement.dataset.appearance = resolveAppearance(preference, query?.matches);
    };
    apply();
    if (query === undefined) {
      return undefined;
    }
    query.addEventListener("change", apply);
    return () => {
      query.removeEventListener("change", apply);
    };
  }, [preference]);

  const setPreference = useCallback((next: AppearancePreference) => {
    storePreference(storage(), next);
    setPreferenceState(next);
  }, []);

  const cyclePreference = useCallback(() => {
    setPreference(nextPreference(preference));
  }, [preference, setPreference]);

  return { preference, setPreference, cyclePreference };
}
