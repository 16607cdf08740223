// The built-in templates: ready-made artwork and texts from which a local theme is made without an image of one's own.
import type { LocalSafeArea, LocalThemeDraft } from "../bridge/records";
import { defaultDraft } from "../studio/draft";
import { imageExtension } from "../studio/imagePreparation";
import { generatePalette } from "../studio/palette";
import demonWisteria from "./art/demon-wisteria.png?inline";
import narutoSunset from "./art/naruto-sunset.png?inline";
import parasyteRooftop from "./art/parasyte-rooftop.png?inline";
import pirateOcean from "./art/pirate-ocean.png?inline";
import starlightJourney from "./art/starlight-journey.png?inline";
import sunsetStudy from "./art/sunset-study.png?inline";
import titanWall from "./art/titan-wall.png?inline";

export interface ThemeTemplate {
  id: string;
  name: string;
  author: string;
  category: string;
  /** A data: address, so the picture needs no download. */
  imageUrl: string;
  description: string;
  accent: string;
  focusX: number;
  focusY: number;
  safeArea: LocalSafeArea;
}

export const TEMPLATE_CATEGORY = "原创动漫";

function template(id: string, name: string, accent: string, imageUrl: string, description: string): ThemeTemplate {
  return {
    id,
    name,
    author: "Kestro Theme",
    category: TEMPLATE_CATEGORY,
    imageUrl,
    description,
    accent,
    focusX: 0.5,
    focusY: 0.5,
    safeArea: "left",
  };
}

export const TEMPLATES: readonly ThemeTemplate[] = [
  template("sunset-study", "暮光书房", "#8a75e8", sunsetStudy, "暮色窗景与安静创作时刻，人物位于右侧安全区。"),
  template("starlight-journey", "星夜旅人", "#4e8fd0", starlightJourney, "月夜、花海与远山组成的沉浸式原创动漫主题。"),
  template("parasyte-rooftop", "寄生夜城", "#28a8c4", parasyteRooftop, "寄生兽氛围的夜色天台，冷调留白适合沉浸写代码。"),
  template("naruto-sunset", "木叶夕阳", "#f19b32", narutoSunset, "鸣人主题的暖色村落黄昏，适合白天和轻快状态。"),
  template("titan-wall", "巨墙黄昏", "#c17a42", titanWall, "进击的巨人氛围，城墙、蒸汽与黄昏压迫感。"),
  template("demon-wisteria", "紫藤晨雾", "#8a78dd", demonWisteria, "鬼灭风的紫藤山林，清爽柔和，适合浅色主题。"),
  template("pirate-ocean", "草帽海风", "#e49a33", pirateOcean, "海贼冒险感的晴空海面，画面明亮、有活力。"),
];

/** The draft of a new local theme made from the template; its palette is always the dark one. */
export function templateDraft(item: ThemeTemplate): LocalThemeDraft {
  return {
    ...defaultDraft(),
    name: item.name,
    eyebrow: `${item.category} · ${item.author}`,
    description: item.description,
    focusX: item.focusX,
    focusY: item.focusY,
    safeArea: item.safeArea,
    palette: generatePalette(item.accent),
  };
}

const DATA_URL = /^data:([^;,]+);base64,(.*)$/s;

/** The template's picture as a file, for the studio and for saving. */
export function templateFile(item: ThemeTemplate): File {
  const match = DATA_URL.exec(item.imageUrl);
  const mime = match?.[1];
  const payload = match?.[2];
  if (mime === undefined || payload === undefined) {
    throw new Error(`The picture of the template ${item.id} is not a base64 data address.`);
  }
  const binary = atob(payload);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) {
    bytes[i] = binary.charCodeAt(i);
  }
  return new File([bytes], `${item.id}.${imageExtension(mime)}`, { type: mime });
}
