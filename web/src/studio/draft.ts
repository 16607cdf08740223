// The studio's draft: the default draft, the page's check of it and the focus rule.
import type { LocalThemeDraft } from "../bridge/records";
import { DEFAULT_ACCENT, DEFAULT_BACKGROUND, generatePalette, normaliseColour } from "./palette";

export type DraftTextField = "name" | "eyebrow" | "headline" | "description";
export type DraftCheckField = DraftTextField | "accent";
export type DraftCheck = Partial<Record<DraftCheckField, string>>;

export const TEXT_LIMITS: Readonly<Record<DraftTextField, number>> = {
  name: 40,
  eyebrow: 60,
  headline: 36,
  description: 60,
};

const EMPTY_MESSAGES: Readonly<Record<DraftTextField, string>> = {
  name: "请输入主题名称",
  eyebrow: "请输入顶部副标题",
  headline: "请输入主标题",
  description: "请输入一句描述",
};

export function defaultDraft(): LocalThemeDraft {
  return {
    revision: 1,
    name: "我的主题",
    eyebrow: "专属主题",
    headline: "我们该构建什么？",
    description: "用代码创造无限可能",
    focusX: 0.5,
    focusY: 0.5,
    safeArea: "left",
    palette: generatePalette(DEFAULT_ACCENT),
  };
}

/** Length in Unicode code points, so one emoji counts as one. */
export function codePointCount(text: string): number {
  let count = 0;
  for (const _ of text) {
    count += 1;
  }
  return count;
}

// C0 controls and DEL; the native rule also refuses C1, which the page lets through.
const CONTROL = /[\u0000-\u001f\u007f]/u;

function checkText(field: DraftTextField, text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === "") {
    return EMPTY_MESSAGES[field];
  }
  if (codePointCount(trimmed) > TEXT_LIMITS[field]) {
    return `最多输入 ${TEXT_LIMITS[field]} 个字符`;
  }
  if (CONTROL.test(trimmed)) {
    return "不能包含控制字符";
  }
  return null;
}

/** One message per failing field; empty when the draft passes. */
export function checkDraft(draft: LocalThemeDraft): DraftCheck {
  const result: DraftCheck = {};
  for (const field of Object.keys(TEXT_LIMITS) as DraftTextField[]) {
    const message = checkText(field, draft[field]);
    if (message !== null) {
      result[field] = message;
    }
  }
  if (normaliseColour(draft.palette.accent) === null) {
    result.accent = "请输入完整的六位颜色值";
  }
  return result;
}

export function draftPasses(check: DraftCheck): boolean {
  return Object.keys(check).length === 0;
}

/** A pointer fraction as a focus value: not a finite number means the centre. */
export function clampFocus(value: number): number {
  return Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0.5;
}

/** A portrait focus as drafts and stored themes carry it: both values, or none. */
export interface PortraitFocus {
  portraitFocusX?: number | null;
  portraitFocusY?: number | null;
}

export function hasPortraitFocus<T extends PortraitFocus>(
  value: T,
): value is T & { portraitFocusX: number; portraitFocusY: number } {
  return typeof value.portraitFocusX === "number" && typeof value.portraitFocusY === "number";
}

/**
 * The draft with its palette rebuilt from its own accent on the background (the prepared image's
 * sampled colour, or the default background without one); an incomplete accent keeps the palette.
 */
export function withPaletteOn(draft: LocalThemeDraft, background = DEFAULT_BACKGROUND): LocalThemeDraft {
  const { accent } = draft.palette;
  return normaliseColour(accent) === null ? draft : { ...draft, palette: generatePalette(accent, background) };
}

/**
 * The draft with the accent as typed (lower-cased), and its palette rebuilt from it on the
 * background as `withPaletteOn` does; an incomplete accent only replaces the palette's accent text.
 */
export function withAccent(draft: LocalThemeDraft, typed: string, background = DEFAULT_BACKGROUND): LocalThemeDraft {
  return withPaletteOn({ ...draft, palette: { ...draft.palette, accent: typed.toLowerCase() } }, background);
}

/** The draft without its portrait focus (both keys gone, not set to null). */
export function withoutPortrait(draft: LocalThemeDraft): LocalThemeDraft {
  const { portraitFocusX: _x, portraitFocusY: _y, ...rest } = draft;
  return rest;
}

/** The draft as `save_local_theme` receives it. */
export function draftForSave(draft: LocalThemeDraft, asNew: boolean): LocalThemeDraft {
  const { id, ...rest } = hasPortraitFocus(draft) ? draft : withoutPortrait(draft);
  if (asNew) {
    return { ...rest, revision: 1 };
  }
  return typeof id === "string" ? { id, ...rest } : rest;
}
