// The studio's image: prepares chosen files so that the one chosen last stays, and owns the shown image's object URL.
import { useCallback, useEffect, useRef, useState } from "react";
import { createLatest } from "../host/latest";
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
  // The page's rule for shown values: the file chosen last stays, and an earlier one that
  // finishes after it was shown is dropped.
  const [latest] = useState(createLatest);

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
      const asked = latest.begin("image");
      const image = await prepareImage(file, decode);
      if (!mounted.current || !latest.take(asked)) {
        URL.revokeObjectURL(image.objectUrl);
        return null;
      }
      if (shown.current !== null) {
        URL.revokeObjectURL(shown.current.objectUrl);
      }
      shown.current = image;
      setPrepared(image);
      return image;
    },
    [decode, latest],
  );

  return { prepared, prepare };
}
