import { describe, expect, it } from "vitest";
import { artworkMode } from "../../src/studio/artworkMode";
import { checkDraft, clampFocus, codePointCount, defaultDraft, draftForSave } from "../../src/studio/draft";

describe("checkDraft", () => {
  it("passes the default draft", () => {
    expect(checkDraft(defaultDraft())).toEqual({});
  });

  it.each([
    ["name", "   ", "请输入主题名称"],
    ["eyebrow", "", "请输入顶部副标题"],
    ["headline", "\t", "请输入主标题"],
    ["description", " ", "请输入一句描述"],
    ["name", "a".repeat(41), "最多输入 40 个字符"],
    ["headline", "字".repeat(37), "最多输入 36 个字符"],
    ["description", "b".repeat(61), "最多输入 60 个字符"],
    ["eyebrow", "a\u0007b", "不能包含控制字符"],
    ["name", "a\u007fb", "不能包含控制字符"],
  ] as const)("%s = %j fails with %j", (field, text, message) => {
    expect(checkDraft({ ...defaultDraft(), [field]: text })).toEqual({ [field]: message });
  });

  it.each([
    ["surrounding spaces are measured away", ` ${"a".repeat(40)} `],
    ["emoji count as one code point each", "😀".repeat(40)],
    ["C1 controls are left to the native check", "a\u0085b"],
  ])("passes when %s", (_reason, name) => {
    expect(checkDraft({ ...defaultDraft(), name })).toEqual({});
  });

  it("reports an incomplete accent", () => {
    const draft = defaultDraft();
    expect(checkDraft({ ...draft, palette: { ...draft.palette, accent: "#abc" } })).toEqual({
      accent: "请输入完整的六位颜色值",
    });
  });

  it("counts code points", () => {
    expect(codePointCount("a 😀")).toBe(3);
  });
});

describe("focus and save form", () => {
  it.each([
    [0.25, 0.25],
    [-0.5, 0],
    [1.5, 1],
    [Number.NaN, 0.5],
    [Number.POSITIVE_INFINITY, 0.5],
  ])("clamps %d to %d", (value, expected) => {
    expect(clampFocus(value)).toBe(expected);
  });

  it("sends the id only when there is one and starts copies at revision 1", () => {
    const stored = { ...defaultDraft(), id: "local-0123456789ab", revision: 4, portraitFocusX: null, portraitFocusY: null };
    expect(draftForSave(stored, false)).toMatchObject({ id: "local-0123456789ab", revision: 4 });
    expect(draftForSave(stored, true)).not.toHaveProperty("id");
    expect(draftForSave(stored, true).revision).toBe(1);
    expect(draftForSave(stored, false)).not.toHaveProperty("portraitFocusX");
    expect(draftForSave(defaultDraft(), false)).not.toHaveProperty("id");
  });
});

describe("artworkMode", () => {
  it.each([
    [1600, 1100, "immersive"],
    [1450, 1000, "immersive"],
    [1449, 1000, "card"],
    [null, null, "card"],
    [0, 100, "card"],
    [100, -1, "card"],
  ])("%s × %s is %s", (width, height, mode) => {
    expect(artworkMode(width, height)).toBe(mode);
  });
});
