// The studio's image: prepares chosen files so that the one chosen last stays, and owns the shown image's object URL.
import { useCallback, useEffect, useRef, useState } from "react";
import { prepareImage, type ImageDecoder, type PreparedImage } from "./imagePreparation";

export interface ImagePreparation {
  /** The image shown; null until a file has been prepared. */
  prepared: PreparedImage | null;
  /**
   * Prepares `file`. Resolves the image once it is shown, or null when it was dropped because a
   * later file was shown first or the studio has gone; rejects with the preparation's failure,
   * which leaves the shown image as it was.
   */
  prepare(file: File): Promise<PreparedImage | null>;
}

export function useImagePreparation(decode: ImageDecoder): ImagePreparation {
  const [prepared, setPrepared] = useState<PreparedImage | null>(null);
  // Asynchronous work reads these, so that it revokes what nobody will show
  // and drops its outcome once the studio has gone away.
  const shown = useRef<PreparedImage | null>(null);
  const mounted = useRef(false);
  // Preparations are numbered as they start; one that finishes after a later
  // one has already been shown is dropped, so the file chosen last stays.
  const started = useRef(0);
  const shownNumber = useRef(0);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      // The image's object URL goes with the studio.
      if (shown.current !== null) {
        URL.revokeObjectURL(shown.current.objectUrl);
        shown.current = null;
      }
    };
  }, []);

  const prepare = useCallback(
    async (file: File) => {
      started.current += 1;
      const number = started.current;
      const image = await prepareImage(file, decode);
      if (!mounted.current || number < shownNumber.current) {
        URL.revokeObjectURL(image.objectUrl);
        return null;
      }
      shownNumber.current = number;
      if (shown.current !== null) {
        URL.revokeObjectURL(shown.current.objectUrl);
      }
      shown.current = image;
      setPrepared(image);
      return image;
    },
    [decode],
  );

  return { prepared, prepare };
}
