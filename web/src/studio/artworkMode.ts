// How the studio preview shows an image: filling the window, or as a card for narrower pictures.
export type ArtworkMode = "immersive" | "card";

const IMMERSIVE_RATIO = 1.45;

export function artworkMode(width: number | null | undefined, height: number | null | undefined): ArtworkMode {
  if (width == null || height == null || !(width > 0) || !(height > 0)) {
    return "card";
  }
  return width / height >= IMMERSIVE_RATIO ? "immersive" : "card";
}
