import { describe, expect, it } from "vitest";
import { TEMPLATES, templateDraft, templateFile } from "../../src/templates/templates";

/** Width and height from a PNG's header, and whether it is 8-bit RGB. */
async function pngHeader(file: File) {
  const view = new DataView(await file.arrayBuffer());
  return { width: view.getUint32(16), height: view.getUint32(20), depth: view.getUint8(24), colourType: view.getUint8(25) };
}

describe("built-in templates", () => {
  it("lists the seven templates in order", () => {
    expect(TEMPLATES.map((item) => [item.id, item.name, item.accent])).toEqual([
      ["sunset-study", "暮光书房", "#8a75e8"],
      ["starlight-journey", "星夜旅人", "#4e8fd0"],
      ["parasyte-rooftop", "寄生夜城", "#28a8c4"],
      ["naruto-sunset", "木叶夕阳", "#f19b32"],
      ["titan-wall", "巨墙黄昏", "#c17a42"],
      ["demon-wisteria", "紫藤晨雾", "#8a78dd"],
      ["pirate-ocean", "草帽海风", "#e49a33"],
    ]);
  });

  it.each(TEMPLATES.map((item) => [item.id, item] as const))("%s carries an 8-bit RGB PNG of its size", async (id, item) => {
    expect(item.imageUrl.startsWith("data:image/png;base64,")).toBe(true);
    const file = templateFile(item);
    expect([file.name, file.type]).toEqual([`${id}.png`, "image/png"]);
    const header = await pngHeader(file);
    expect([header.width, header.height]).toEqual(id === "naruto-sunset" ? [1568, 1003] : [1586, 992]);
    expect([header.depth, header.colourType]).toEqual([8, 2]);
  });

  it("makes the draft of a new local theme on the dark palette", () => {
    const draft = templateDraft(TEMPLATES[0]!);
    expect(draft).toEqual({
      revision: 1,
      name: "暮光书房",
      eyebrow: "原创动漫 · Kestro Theme",
      headline: "我们该构建什么？",
      description: "暮色窗景与安静创作时刻，人物位于右侧安全区。",
      focusX: 0.5,
      focusY: 0.5,
      safeArea: "left",
      palette: expect.objectContaining({ appearance: "dark", accent: "#8a75e8" }),
    });
    expect(draft).not.toHaveProperty("id");
  });
});
