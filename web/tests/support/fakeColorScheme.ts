// A controllable `window.matchMedia` for the dark-scheme query (jsdom has none); the system asks
// for no reduced motion.
import { DARK_SCHEME_QUERY } from "../../src/lib/appearance";
import { REDUCED_MOTION_QUERY } from "../../src/library/useHighlight";

export interface FakeColorScheme {
  setDark(dark: boolean): void;
  listenerCount(): number;
}

export function installFakeColorScheme(dark: boolean): FakeColorScheme {
  let matches = dark;
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    get matches() {
      return matches;
    },
    media: DARK_SCHEME_QUERY,
    onchange: null,
    addEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: (event: MediaQueryListEvent) => void) => listeners.delete(listener),
    addListener: () => undefined,
    removeListener: () => undefined,
    dispatchEvent: () => true,
  } as unknown as MediaQueryList;
  window.matchMedia = (media: string) => {
    if (media === REDUCED_MOTION_QUERY) {
      return { matches: false, media } as MediaQueryList;
    }
    if (media !== DARK_SCHEME_QUERY) {
      throw new Error(`unexpected media query ${media}`);
    }
    return query;
  };
  return {
    setDark: (next) => {
      matches = next;
      for (const listener of [...listeners]) {
        listener({ matches: next, media: DARK_SCHEME_QUERY } as MediaQueryListEvent);
      }
    },
    listenerCount: () => listeners.size,
  };
}

export function removeFakeColorScheme(): void {
  // jsdom's window has no matchMedia of its own.
  Reflect.deleteProperty(window, "matchMedia");
}
