// Reads one installed theme's artwork into an object URL, with a retry after a failure.
import { useCallback, useEffect, useState } from "react";
import { byteListBlob } from "../bridge/bytes";
import type { InstalledThemeArtwork } from "../bridge/records";

/** "idle" until a read starts; the browser preview, which reads nothing, stays there. */
export type ArtworkState =
  | { status: "idle" }
  | { status: "loading" }
  | { status: "ready"; url: string }
  | { status: "failed" };

export type Artwork = ArtworkState & { retry(): void };

export type ArtworkReader = (themeId: string) => Promise<InstalledThemeArtwork>;

/** `reader` null (the browser preview) reads nothing. */
export function useArtwork(themeId: string, reader: ArtworkReader | null): Artwork {
  const [attempt, setAttempt] = useState(0);
  const [state, setState] = useState<ArtworkState>({ status: "idle" });

  useEffect(() => {
    if (reader === null) {
      return undefined;
    }
    let current = true;
    let made = "";
    setState({ status: "loading" });
    const read = () =>
      reader(themeId).then(
        (answer) => {
          if (!current) {
            return;
          }
          made = URL.createObjectURL(byteListBlob(answer.bytes, answer.mime));
          setState({ status: "ready", url: made });
        },
        () => {
          if (current) {
            setState({ status: "failed" });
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
