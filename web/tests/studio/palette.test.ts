import { describe, expect, it } from "vitest";
import {
  formatColour,
  generatePalette,
  normaliseColour,
  relativeLuminance,
} from "../../src/studio/palette";

describe("colour texts", () => {
  it.each([
    ["#7F78DD", "#7f78dd"],
    ["  #7f78dd\t", "#7f78dd"],
    ["#7f78d", null],
    ["7f78dd", null],
    ["#abc", null],
    ["#7f78ddd", null],
    ["#gggggg", null],
  ])("normalises %j to %j", (text, expected) => {
    expect(normaliseColour(text)).toBe(expected);
  });

  it("rounds halves up and clamps", () => {
    expect(formatColour([77.5, 230.5, 0.49])).toBe("#4ee700");
    expect(formatColour([-3, 300, 255])).toBe("#00ffff");
  });

  it("measures the light threshold's neighbours", () => {
    expect(relativeLuminance("#b8b8b8")).toBeCloseTo(0.4793, 4);
    expect(relativeLuminance("#b9b9b9")).toBeCloseTo(0.4851, 4);
  });
});

describe("generatePalette", () => {
  const dark = (surface: string, surfaceMuted: string, textMuted: string, border: string) => ({
    appearance: "dark",
    surface,
    surfaceMuted,
    text: "#f5f6f2",
    textMuted,
    border,
  });

  it.each([
    ["#7f78dd", undefined, { accent: "#7f78dd", ...dark("#1e1f35", "#2c2c4e", "#a3a4aa", "#46447b") }],
    [
      "#7f78dd",
      "#f0f0f0",
      {
        appearance: "light",
        accent: "#7f78dd",
        surface: "#f2f2fc",
        surfaceMuted: "#e8e7f9",
        text: "#20231e",
        textMuted: "#676969",
        border: "#d5d2f4",
      },
    ],
    [
      "#0a0a0a",
      "#ffffff",
      {
        appearance: "light",
        accent: "#0a0a0a",
        surface: "#e7e7e7",
        surfaceMuted: "#d3d3d3",
        text: "#20231e",
        textMuted: "#646662",
        border: "#aeaeae",
      },
    ],
    ["#000000", "#171924", { accent: "#000000", ...dark("#07090d", "#06080b", "#9b9c9b", "#040508") }],
    ["  #7F78DD  ", undefined, { accent: "#7f78dd", ...dark("#1e1f35", "#2c2c4e", "#a3a4aa", "#46447b") }],
    ["#7f78d", undefined, { accent: "#7f78dd", ...dark("#1e1f35", "#2c2c4e", "#a3a4aa", "#46447b") }],
    ["7f78dd", undefined, { accent: "#7f78dd", ...dark("#1e1f35", "#2c2c4e", "#a3a4aa", "#46447b") }],
  ])("accent %j on %j", (accent, background, expected) => {
    expect(generatePalette(accent, background)).toEqual(expected);
  });

  it("decides the appearance at the 0.48 threshold", () => {
    expect(generatePalette("#7f78dd", "#b8b8b8").appearance).toBe("dark");
    expect(generatePalette("#7f78dd", "#b9b9b9").appearance).toBe("light");
  });

  it("counts an incomplete background as the default accent", () => {
    expect(generatePalette("#7f78dd", "#fff").appearance).toBe("dark");
  });

  it("keeps the key order of the palette record", () => {
    expect(Object.keys(generatePalette("#7f78dd"))).toEqual([
      "appearance",
      "accent",
      "surface",
      "surfaceMuted",
      "text",
      "textMuted",
      "border",
    ]);
  });
});
