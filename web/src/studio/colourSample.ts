// The colour sample: the alpha-weighted average colour of an image drawn onto a small square.
import type { Rgb } from "./palette";
import { DEFAULT_BACKGROUND, formatColour } from "./palette";

/** Side of the square that every image is stretched onto before it is read back. */
export const SAMPLE_SIDE = 48;

const MIN_ALPHA = 0.2;

/** Average of RGBA pixel data, each pixel weighted by its alpha; nearly clear pixels do not count. */
export function averageColour(rgba: ArrayLike<number>): string {
  let red = 0;
  let green = 0;
  let blue = 0;
  let weight = 0;
  for (let i = 0; i + 3 < rgba.length; i += 4) {
    const a = (rgba[i + 3] ?? 0) / 255;
    if (a < MIN_ALPHA) {
      continue;
    }
    red += (rgba[i] ?? 0) * a;
    green += (rgba[i + 1] ?? 0) * a;
    blue += (rgba[i + 2] ?? 0) * a;
    weight += a;
  }
  if (weight === 0) {
    return DEFAULT_BACKGROUND;
  }
  const average: Rgb = [red / weight, green / weight, blue / weight];
  return formatColour(average);
}

/** Draws the image stretched onto the square and averages what it reads back. */
export function sampleImage(image: CanvasImageSource, canvas: HTMLCanvasElement = document.createElement("canvas")): string {
  canvas.width = SAMPLE_SIDE;
  canvas.height = SAMPLE_SIDE;
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (context === null) {
    return DEFAULT_BACKGROUND;
  }
  context.drawImage(image, 0, 0, SAMPLE_SIDE, SAMPLE_SIDE);
  return averageColour(context.getImageData(0, 0, SAMPLE_SIDE, SAMPLE_SIDE).data);
}
