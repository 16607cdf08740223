import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { LocalThemeDraft, SavedLocalTheme } from "../../src/bridge/records";
import type { StudioSetup } from "../../src/studio/studioSetup";
import { applyTemplate, customiseTemplate, type TemplateHost } from "../../src/templates/templateActions";
import { TEMPLATES } from "../../src/templates/templates";
import { TemplatesSection } from "../../src/templates/TemplatesSection";

const sunset = TEMPLATES[0]!;

function host(save: (draft: LocalThemeDraft, bytes: number[]) => Promise<SavedLocalTheme>, inShell = true) {
  const log: string[] = [];
  const opened: StudioSetup[] = [];
  const value: TemplateHost = {
    inShell: () => inShell,
    setBusy: (on) => log.push(on ? "busy" : "idle"),
    showToast: (text) => log.push(text),
    now: () => 7,
    openStudio: (setup) => {
      opened.push(setup);
      return true;
    },
    saveLocalTheme: vi.fn(save),
    reloadList: async () => {
      log.push("reload");
    },
    highlight: (id) => log.push(`highlight ${id}`),
    setView: (view) => log.push(view),
    applyTheme: async (id) => {
      log.push(`apply ${id}`);
    },
  };
  return { value, log, opened };
}

const answer: SavedLocalTheme = { id: "local-00000000abcd", revision: 1, manifestPath: "m", artworkPath: "a" };

describe("template actions", () => {
  it("opens a template in the studio as a web copy", async () => {
    const h = host(async () => answer);
    await customiseTemplate(h.value, sunset);
    expect(h.log).toEqual(["busy", "正在读取“暮光书房”…", "本地模板已载入，保存后会出现在“我的主题”。", "idle"]);
    expect(h.opened[0]).toMatchObject({ key: "template-sunset-study-7", mode: "web-copy" });
    expect(h.opened[0]?.file?.name).toBe("sunset-study.png");
    expect(h.opened[0]?.draft?.name).toBe("暮光书房");
  });

  it("saves the template, reloads, highlights, shows the library and applies", async () => {
    const h = host(async () => answer);
    await applyTemplate(h.value, sunset);
    expect(h.log).toEqual([
      "busy",
      "正在保存“暮光书房”…",
      "reload",
      "highlight local-00000000abcd",
      "library",
      "apply local-00000000abcd",
      "idle",
    ]);
    const [draft, bytes] = vi.mocked(h.value.saveLocalTheme).mock.calls[0]!;
    expect(draft).toMatchObject({ name: "暮光书房", eyebrow: "原创动漫 · Kestro Theme", revision: 1 });
    expect(draft.palette).toMatchObject({ appearance: "dark", accent: "#8a75e8" });
    expect(draft).not.toHaveProperty("id");
    expect(bytes.slice(0, 4)).toEqual([137, 80, 78, 71]);
  });

  it("shows a refused save and applies nothing", async () => {
    const h = host(async () => Promise.reject({ code: "STORE_WRITE_FAILED", message: "disk full" }));
    await applyTemplate(h.value, sunset);
    expect(h.log).toEqual(["busy", "正在保存“暮光书房”…", "disk full", "idle"]);
  });

  it("only explains itself in the browser preview", async () => {
    const h = host(async () => answer, false);
    await applyTemplate(h.value, sunset);
    expect(h.log).toEqual(["请在桌面应用中应用本地模板。"]);
  });
});

describe("TemplatesSection", () => {
  it("shows the seven cards and disables apply without an installed engine", async () => {
    const onCustomise = vi.fn();
    const onApply = vi.fn();
    render(<TemplatesSection busy={false} engineInstalled={false} onCustomise={onCustomise} onApply={onApply} />);
    const section = screen.getByRole("region", { name: "本地动漫模板" });
    const cards = within(section).getAllByRole("article");
    expect(cards).toHaveLength(7);
    const first = within(cards[0]!);
    expect(first.getByRole("img", { name: "暮光书房模板封面" })).toBeInTheDocument();
    expect(first.getByRole("button", { name: "应用" })).toBeDisabled();
    await userEvent.click(first.getByRole("button", { name: "定制暮光书房模板" }));
    await userEvent.click(first.getByRole("button", { name: "定制" }));
    expect(onCustomise).toHaveBeenCalledTimes(2);
    expect(onCustomise).toHaveBeenCalledWith(sunset);
  });

  it("disables both actions while busy but never the cover", () => {
    render(<TemplatesSection busy engineInstalled onCustomise={() => undefined} onApply={() => undefined} />);
    const card = within(screen.getAllByRole("article")[0]!);
    expect(card.getByRole("button", { name: "定制" })).toBeDisabled();
    expect(card.getByRole("button", { name: "应用" })).toBeDisabled();
    expect(card.getByRole("button", { name: "定制暮光书房模板" })).toBeEnabled();
  });
});
