// Colour texts and the palette generator: one accent and one background give a whole local palette.
import type { LocalThemePalette } from "../bridge/records";

export const DEFAULT_ACCENT = "#7f78dd";
export const DEFAULT_BACKGROUND = "#171924";

const WHITE = "#ffffff";
const INK = "#090b10";
const LIGHT_THRESHOLD = 0.48;
const LIGHT_TEXT = "#20231e";
const DARK_TEXT = "#f5f6f2";

export type Rgb = readonly [number, number, number];

const COLOUR = /^#[0-9a-fA-F]{6}$/;

/** The colour as "#" and six lowercase digits, or null when the text is not a complete colour. */
export function normaliseColour(text: string): string | null {
  const trimmed = text.trim();
  return COLOUR.test(trimmed) ? trimmed.toLowerCase() : null;
}

/** Channels of the colour; an incomplete colour counts as the default accent. */
export function parseColour(text: string): Rgb {
  const hex = normaliseColour(text) ?? DEFAULT_ACCENT;
  return [parseInt(hex.slice(1, 3), 16), parseInt(hex.slice(3, 5), 16), parseInt(hex.slice(5, 7), 16)];
}

function channelHex(value: number): string {
  // Math.floor(x + 0.5) rounds halves up, as the colour texts require.
  const clamped = Math.min(255, Math.max(0, Math.floor(value + 0.5)));
  return clamped.toString(16).padStart(2, "0");
}

export function formatColour(rgb: Rgb): string {
  return `#${channelHex(rgb[0])}${channelHex(rgb[1])}${channelHex(rgb[2])}`;
}

/** `t` is the share of `b`; nothing is rounded until the result is formatted. */
export function mix(a: Rgb, b: Rgb, t: number): Rgb {
  return [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t];
}

function linear(channel: number): number {
  const c = channel / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/** WCAG 2 relative luminance. */
export function relativeLuminance(text: string): number {
  const [r, g, b] = parseColour(text);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function generatePalette(accentText: string, background: string = DEFAULT_BACKGROUND): LocalThemePalette {
  const accent = normaliseColour(accentText) ?? DEFAULT_ACCENT;
  const a = parseColour(accent);
  const light = relativeLuminance(formatColour(parseColour(background))) >= LIGHT_THRESHOLD;
  if (light) {
    const w = parseColour(WHITE);
    const surface = formatColour(mix(a, w, 0.9));
    return {
      appearance: "light",
      accent,
      surface,
      surfaceMuted: formatColour(mix(a, w, 0.82)),
      text: LIGHT_TEXT,
      textMuted: formatColour(mix(parseColour(LIGHT_TEXT), parseColour(surface), 0.34)),
      border: formatColour(mix(a, w, 0.67)),
    };
  }
  const k = parseColour(INK);
  const surface = formatColour(mix(a, k, 0.82));
  return {
    appearance: "dark",
    accent,
    surface,
    surfaceMuted: formatColour(mix(a, k, 0.7)),
    text: DARK_TEXT,
    textMuted: formatColour(mix(parseColour(DARK_TEXT), parseColour(surface), 0.38)),
    border: formatColour(mix(a, k, 0.48)),
  };
}
