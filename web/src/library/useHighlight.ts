// Scrolls the highlighted theme's card into view and clears the highlight a while after the last change.
import { useEffect, useEffectEvent } from "react";

export const HIGHLIGHT_DURATION_MS = 4200;
export const REDUCED_MOTION_QUERY = "(prefers-reduced-motion: reduce)";

/** The stylesheet's reduced-motion rule does not reach a scroll that a script asks for. */
function scrollBehavior(): ScrollBehavior {
  return typeof window.matchMedia === "function" && window.matchMedia(REDUCED_MOTION_QUERY).matches ? "auto" : "smooth";
}

/**
 * Runs while the library is shown; `revision` is anything whose change should
 * start the count again (the families after a reload).
 */
export function useHighlight(themeId: string | null, revision: unknown, onDone: () => void): void {
  // The latest `onDone` is called, yet a new one does not start the count again.
  const done = useEffectEvent(onDone);

  useEffect(() => {
    if (themeId === null) {
      return undefined;
    }
    const frame = window.requestAnimationFrame(() => {
      // Compared as attribute values, so no id needs escaping for a selector.
      const card = [...document.querySelectorAll<HTMLElement>("[data-theme-id]")].find(
        (element) => element.dataset.themeId === themeId,
      );
      card?.scrollIntoView?.({ behavior: scrollBehavior(), block: "center" });
    });
    const timer = window.setTimeout(() => done(), HIGHLIGHT_DURATION_MS);
    return () => {
      window.cancelAnimationFrame(frame);
      window.clearTimeout(timer);
    };
  }, [themeId, revision]);
}
