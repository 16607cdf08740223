// Reads one installed theme's artwork into an object URL, with a retry after a failure.
import { useCallback, useEffect, useState } from "react";
import type { InstalledThemeArtwork } from "../bridge/records";

export interface ArtworkState {
  /** Empty until the artwork has been read. */
  url: string;
  failed: boolean;
  loading: boolean;
}

export interface Artwork extends ArtworkState {
  retry(): void;
}

export type ArtworkReader = (themeId: string) => Promise<InstalledThemeArtwork>;

/** `reader` null (the browser preview) reads nothing. */
export function useArtwork(themeId: string, reader: ArtworkReader | null): Artwork {
  const [attempt, setAttempt] = useState(0);
  const [state, setState] = useState<ArtworkState>({ url: "", failed: false, loading: false });

  useEffect(() => {
    if (reader === null) {
      return undefined;
    }
    let current = true;
    let made = "";
    setState({ url: "", failed: false, loading: true });
    const read = () =>
      reader(themeId).then(
        (answer) => {
          if (!current) {
            return;
          }
          // The bytes arrive as numbers and are shown through an object URL, never as encoded text.
          made = URL.createObjectURL(new Blob([Uint8Array.from(answer.bytes)], { type: answer.mime }));
          setState({ url: made, failed: false, loading: false });
        },
        () => {
          if (current) {
            setState({ url: "", failed: true, loading: false });
          }
        },
      );
    // Sent with the frame that draws the card, so that a library's worth of artwork answers
    // cannot arrive before that frame and hold it back.
    const frame = window.requestAnimationFrame(() => void read());
    return () => {
      current = false;
      window.cancelAnimationFrame(frame);
      if (made !== "") {
        URL.revokeObjectURL(made);
      }
    };
  }, [themeId, reader, attempt]);

  const retry = useCallback(() => setAttempt((count) => count + 1), []);
  return { ...state, retry };
}
