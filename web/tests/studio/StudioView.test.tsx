import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { deferred } from "../support/deferred";
import type { LocalThemeDraft, SavedLocalTheme } from "../../src/bridge/records";
import { defaultDraft } from "../../src/studio/draft";
import { generatePalette } from "../../src/studio/palette";
import { installFakeShell, reject, removeFakeShell, type FakeShell } from "../support/fakeShell";
import { decoderFor, image, pngFile, renderStudio, stubObjectUrls } from "./studioHarness";

const LIGHT_SAMPLE = "#f0f0f0";
const decode = decoderFor({
  "wide.png": image(1600, 1100, LIGHT_SAMPLE),
  "tall.png": image(800, 1200, "#101010"),
});

let liveUrls: Set<string>;
beforeEach(() => {
  liveUrls = stubObjectUrls();
});
afterEach(() => {
  removeFakeShell();
});

const preview = () => screen.getByRole("region", { name: "Kestro 主题效果预览" });
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const saveButtons = () => [button("保存主题"), button("一键应用")];

function saved(id: string, revision: number): SavedLocalTheme {
  return { id, revision, manifestPath: `/themes/${id}/theme.json`, artworkPath: `/themes/${id}/art.png` };
}

const applied = { action: "apply", success: true, confirmationRequired: false, message: "已应用主题：我的主题" };

function appliedIds(shell: FakeShell): unknown[] {
  return shell.calls.filter((call) => call.cmd === "apply_installed_theme").map((call) => call.args.themeId);
}

function sentDrafts(shell: FakeShell): LocalThemeDraft[] {
  return shell.calls.filter((call) => call.cmd === "save_local_theme").map((call) => call.args.draft as LocalThemeDraft);
}

async function prepared() {
  await screen.findByText("替换图片");
}

describe("a new studio without an image", () => {
  it("shows the default draft in card mode with every image action and save disabled", () => {
    renderStudio();
    expect(screen.getByRole("heading", { name: "本地上传" })).toBeInTheDocument();
    expect(preview()).toHaveClass("kestro-preview", "dark", "card", "editor");
    expect(within(preview()).getByRole("heading", { name: "我们该构建什么？" })).toBeInTheDocument();
    expect(within(preview()).queryByRole("button", { name: "图片视觉焦点" })).toBeNull();
    expect(preview().style.getPropertyValue("--preview-surface")).toBe("#1e1f35");
    expect(preview().style.getPropertyValue("--preview-image")).toBe("none");
    expect(button("焦点恢复居中")).toBeDisabled();
    expect(button("头像位置")).toBeDisabled();
    expect(button("清除头像装饰")).toBeDisabled();
    for (const save of saveButtons()) {
      expect(save).toBeDisabled();
    }
    expect(screen.queryByRole("button", { name: "另存为新主题" })).toBeNull();
    expect(screen.getByText("所有内容仅保存在本机")).toBeInTheDocument();
    expect(screen.getByText("当前为浏览器预览模式")).toBeInTheDocument();
    expect(screen.getByText("PNG、JPEG 或 WebP，最大 16 MiB")).toBeInTheDocument();
  });

  it("opens the page frame's chooser from the header", async () => {
    const studio = renderStudio();
    // The header's button comes before the picker's, which has the same words.
    await userEvent.click(screen.getAllByRole("button", { name: /选择图片/ })[0]!);
    expect(studio.onChooseImage).toHaveBeenCalledTimes(1);
  });
});

describe("preparing the setup's file", () => {
  it.each([
    ["new", "dark", "light", "所有内容仅保存在本机"],
    ["web-copy", "dark", "light", "保存后会创建本地副本"],
    ["edit-local", "dark", "dark", "所有内容仅保存在本机"],
  ] as const)("in mode %s the palette goes from %s to %s", async (mode, before, after, copy) => {
    const draft = mode === "edit-local" ? { ...defaultDraft(), id: "local-aaaaaaaaaaaa", revision: 3 } : null;
    renderStudio({ mode, file: pngFile("wide.png"), draft, decode });
    expect(preview()).toHaveClass(before);
    await prepared();
    expect(preview()).toHaveClass(after, "immersive");
    expect(preview().style.getPropertyValue("--preview-image")).toBe('url("blob:studio-1")');
    expect(screen.getByText(copy)).toBeInTheDocument();
    expect(screen.getByText("1600 × 1100 · 0.0 MiB")).toBeInTheDocument();
  });

  it("shows the stored draft as saved until its image has been prepared", async () => {
    let finish: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => {
      finish = resolve;
    });
    const slow = decoderFor({ "wide.png": image(1600, 1100, LIGHT_SAMPLE) });
    renderStudio({
      mode: "edit-local",
      file: pngFile("wide.png"),
      draft: { ...defaultDraft(), id: "local-aaaaaaaaaaaa" },
      decode: async (file) => {
        await gate;
        return slow(file);
      },
    });
    expect(screen.getByText("草稿已保存")).toBeInTheDocument();
    finish();
    await prepared();
    expect(screen.getByText("所有内容仅保存在本机")).toBeInTheDocument();
  });

  it("keeps the draft and the earlier image when a later file fails", async () => {
    const studio = renderStudio({ file: pngFile("wide.png"), decode });
    await prepared();
    const input = screen.getByTestId("studio-file-input");
    await userEvent.upload(input, pngFile("broken.png"));
    await waitFor(() => expect(studio.toast()).toBe("图片内容损坏或无法解码。请重新导出为完整的 PNG、JPEG 或 WebP 后重试。"));
    expect(preview().style.getPropertyValue("--preview-image")).toBe('url("blob:studio-1")');
  });

  it("replaces the image and its palette, revoking the old address", async () => {
    renderStudio({ file: pngFile("wide.png"), decode });
    await prepared();
    fireEvent.drop(screen.getByRole("region", { name: "Kestro 主题效果预览" }), {
      dataTransfer: { files: [pngFile("tall.png")] },
    });
    await screen.findByText("800 × 1200 · 0.0 MiB");
    expect(preview()).toHaveClass("dark", "card");
    expect([...liveUrls]).toEqual(["blob:studio-2"]);
  });

  it("keeps the file chosen last when an earlier one finishes decoding later", async () => {
    const slow = deferred<ReturnType<typeof image> | null>();
    const quick = decoderFor({ "tall.png": image(800, 1200, "#101010") });
    renderStudio({ decode: (file) => ((file as File).name === "slow.png" ? slow.promise : quick(file)) });
    const input = screen.getByTestId("studio-file-input");
    await userEvent.upload(input, pngFile("slow.png"));
    await userEvent.upload(input, pngFile("tall.png"));
    await screen.findByText("800 × 1200 · 0.0 MiB");
    await act(async () => {
      slow.resolve(image(1600, 1100, LIGHT_SAMPLE));
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(screen.getByText("800 × 1200 · 0.0 MiB")).toBeInTheDocument();
    expect(preview()).toHaveClass("dark", "card");
    expect([...liveUrls]).toEqual(["blob:studio-1"]);
  });

  it("still shows an earlier file when the one chosen after it fails", async () => {
    const slow = deferred<ReturnType<typeof image> | null>();
    const studio = renderStudio({ decode: (file) => ((file as File).name === "slow.png" ? slow.promise : decode(file)) });
    const input = screen.getByTestId("studio-file-input");
    await userEvent.upload(input, pngFile("slow.png"));
    await userEvent.upload(input, pngFile("broken.png"));
    await waitFor(() => expect(studio.toast()).not.toBeNull());
    slow.resolve(image(1600, 1100, LIGHT_SAMPLE));
    await screen.findByText("1600 × 1100 · 0.0 MiB");
  });

  it("prepares the setup's file once through strict mode's second mount and keeps its address until the studio goes", async () => {
    const decoded: string[] = [];
    const studio = renderStudio({
      file: pngFile("wide.png"),
      decode: (file) => {
        decoded.push((file as File).name);
        return decode(file);
      },
      strict: true,
    });
    await prepared();
    expect(decoded).toEqual(["wide.png"]);
    expect([...liveUrls]).toEqual(["blob:studio-1"]);
    expect(preview().style.getPropertyValue("--preview-image")).toBe('url("blob:studio-1")');
    studio.unmount();
    expect(liveUrls.size).toBe(0);
  });

  it("revokes the image's address when the studio goes away, even mid-preparation", async () => {
    const studio = renderStudio({ file: pngFile("wide.png"), decode });
    await prepared();
    studio.unmount();
    expect(liveUrls.size).toBe(0);

    const late = renderStudio({ file: pngFile("wide.png"), decode });
    late.unmount();
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(liveUrls.size).toBe(0);
  });
});

describe("editing the draft", () => {
  it("counts code points and reports each text field's check", async () => {
    renderStudio();
    const name = screen.getByRole("textbox", { name: /主题名称/ });
    await userEvent.clear(name);
    await userEvent.type(name, "😀 a");
    expect(screen.getByText("3/40")).toBeInTheDocument();
    await userEvent.clear(name);
    await userEvent.type(name, "   ");
    expect(screen.getByText("请输入主题名称")).toBeInTheDocument();
    fireEvent.change(name, { target: { value: "a".repeat(41) } });
    expect(screen.getByText("最多输入 40 个字符")).toBeInTheDocument();
  });

  it("keeps the palette for an incomplete accent and regenerates it on the image's sample once complete", async () => {
    renderStudio({ file: pngFile("wide.png"), decode });
    await prepared();
    const hex = screen.getByRole("textbox", { name: "强调色十六进制值" });
    fireEvent.change(hex, { target: { value: "#ABC" } });
    expect(screen.getByText("请输入完整的六位颜色值")).toBeInTheDocument();
    expect(hex).toHaveValue("#abc");
    expect(preview().style.getPropertyValue("--preview-surface")).toBe("#f2f2fc");
    for (const save of saveButtons()) {
      expect(save).toBeDisabled();
    }
    fireEvent.change(hex, { target: { value: "#AABBCC" } });
    expect(screen.queryByText("请输入完整的六位颜色值")).toBeNull();
    const expected = generatePalette("#aabbcc", LIGHT_SAMPLE);
    expect(preview().style.getPropertyValue("--preview-surface")).toBe(expected.surface);
    expect(screen.getByLabelText("强调色")).toHaveValue("#aabbcc");
    await userEvent.click(button("自动"));
    expect(hex).toHaveValue("#7f78dd");
  });

  it("sets the portrait focus with the pointer and clears it again", async () => {
    renderStudio({ file: pngFile("wide.png"), decode });
    await prepared();
    await userEvent.click(button("头像位置"));
    expect(screen.getByText("50% · 50%")).toBeInTheDocument();
    const window = preview().querySelector(".preview-window") as HTMLElement;
    window.getBoundingClientRect = () => ({ left: 10, top: 20, width: 400, height: 200 }) as DOMRect;
    fireEvent.pointerDown(window, { clientX: 110, clientY: 70, buttons: 1 });
    expect(screen.getByText("25% · 25%")).toBeInTheDocument();
    expect(screen.getByLabelText("头像裁切预览")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "头像裁切位置" })).toHaveStyle({ left: "25%", top: "25%" });
    fireEvent.pointerMove(window, { clientX: 900, clientY: -50, buttons: 1 });
    expect(screen.getByText("100% · 0%")).toBeInTheDocument();
    fireEvent.pointerMove(window, { clientX: 110, clientY: 70, buttons: 3 });
    expect(screen.getByText("100% · 0%")).toBeInTheDocument();

    await userEvent.click(button("清除头像装饰"));
    expect(screen.queryByLabelText("头像裁切预览")).toBeNull();
    expect(button("壁纸焦点")).toHaveClass("active");
    expect(button("清除头像装饰")).toBeDisabled();
  });
});

describe("saving", () => {
  it("only explains itself in the browser preview", async () => {
    const studio = renderStudio({ file: pngFile("wide.png"), decode });
    await prepared();
    await userEvent.click(button("保存主题"));
    expect(studio.toast()).toBe("浏览器中可以预览定制效果；请在桌面应用中保存主题。");
    expect(button("保存主题")).toBeEnabled();
  });

  it("creates a theme, then keeps updating it", async () => {
    let revision = 0;
    const shell = installFakeShell({ save_local_theme: () => saved("local-000000000001", ++revision) });
    const studio = renderStudio({ file: pngFile("wide.png", [1, 2, 255]), decode });
    await prepared();
    const name = screen.getByRole("textbox", { name: /主题名称/ });
    fireEvent.change(name, { target: { value: " 我的主题 " } });
    await userEvent.click(button("保存主题"));
    await screen.findByText("草稿已保存");
    await userEvent.click(button("保存主题"));
    await waitFor(() => expect(sentDrafts(shell)).toHaveLength(2));

    const [first, second] = sentDrafts(shell);
    expect(first).not.toHaveProperty("id");
    expect(first).not.toHaveProperty("portraitFocusX");
    expect(first).toMatchObject({ revision: 1, name: " 我的主题 ", palette: { appearance: "light" } });
    expect(second).toMatchObject({ id: "local-000000000001", revision: 1 });
    expect(shell.calls.find((call) => call.cmd === "save_local_theme")?.args.imageBytes).toEqual([1, 2, 255]);
    expect(studio.toast()).toBe("主题“我的主题”已保存到本地。");
    await waitFor(() => expect(shell.names().filter((cmd) => cmd === "list_installed_themes")).toHaveLength(2));
    expect(studio.busy()).toBe(false);
  });

  it("does not count edits made while a save runs as saved", async () => {
    const answer = deferred<SavedLocalTheme>();
    const shell = installFakeShell({ save_local_theme: () => answer.promise, apply_installed_theme: () => applied });
    renderStudio({ file: pngFile("wide.png"), decode, engineInstalled: true });
    await prepared();
    await userEvent.click(button("保存主题"));
    expect(screen.getAllByRole("button", { name: "处理中…" }).map((found) => found.hasAttribute("disabled"))).toEqual([true, true]);
    fireEvent.change(screen.getByRole("textbox", { name: /主标题/ }), { target: { value: "改过的标题" } });
    await act(async () => answer.resolve(saved("local-000000000001", 1)));
    expect(screen.getByText("所有内容仅保存在本机")).toBeInTheDocument();
    await userEvent.click(button("一键应用"));
    await waitFor(() => expect(appliedIds(shell)).toEqual(["local-000000000001"]));
    expect(sentDrafts(shell).map((draft) => [draft.id, draft.headline])).toEqual([
      [undefined, "我们该构建什么？"],
      ["local-000000000001", "改过的标题"],
    ]);
  });

  it("saves a stored theme as a new one and keeps working on the copy", async () => {
    const shell = installFakeShell({
      save_local_theme: (args) =>
        (args.draft as LocalThemeDraft).id === undefined ? saved("local-00000000000c", 1) : saved("local-00000000000a", 5),
    });
    const studio = renderStudio({
      mode: "edit-local",
      file: pngFile("wide.png"),
      draft: { ...defaultDraft(), id: "local-00000000000a", revision: 4, name: "旧" },
      decode,
    });
    await prepared();
    await userEvent.click(button("另存为新主题"));
    await screen.findByText("草稿已保存");
    expect(studio.toast()).toBe("已将“旧”另存为新的本地主题。");
    await userEvent.click(button("保存主题"));
    await waitFor(() => expect(sentDrafts(shell)).toHaveLength(2));
    expect(sentDrafts(shell).map((draft) => [draft.id, draft.revision])).toEqual([
      [undefined, 1],
      ["local-00000000000c", 1],
    ]);
    await waitFor(() => expect(studio.toast()).toBe("主题“旧”已保存到本地。"));
  });

  it("shows a refused save's message and leaves the draft unsaved", async () => {
    const shell = installFakeShell({
      save_local_theme: () => reject({ code: "INVALID_LOCAL_THEME", message: "name must not have surrounding white space" }),
    });
    const studio = renderStudio({ file: pngFile("wide.png"), decode });
    await prepared();
    await userEvent.click(button("一键应用"));
    await waitFor(() => expect(studio.toast()).toBe("name must not have surrounding white space"));
    expect(appliedIds(shell)).toEqual([]);
    expect(studio.busy()).toBe(false);
    expect(button("保存主题")).toBeEnabled();
  });
});

describe("one-click apply", () => {
  it("saves first, applies, and applies an unchanged theme again without saving", async () => {
    const shell = installFakeShell({ save_local_theme: () => saved("local-000000000001", 1), apply_installed_theme: () => applied });
    const studio = renderStudio({ file: pngFile("wide.png"), decode, engineInstalled: true });
    await prepared();
    await userEvent.click(button("一键应用"));
    await waitFor(() => expect(appliedIds(shell)).toEqual(["local-000000000001"]));
    expect(studio.toast()).toBe(applied.message);
    await userEvent.click(button("一键应用"));
    await waitFor(() => expect(appliedIds(shell)).toHaveLength(2));
    expect(sentDrafts(shell)).toHaveLength(1);

    await userEvent.click(button("文字居中"));
    await userEvent.click(button("一键应用"));
    await waitFor(() => expect(sentDrafts(shell)).toHaveLength(2));
  });

  it("saves and then asks for the engine when it is not installed", async () => {
    const shell = installFakeShell({ save_local_theme: () => saved("local-000000000001", 1) });
    const studio = renderStudio({ file: pngFile("wide.png"), decode, engineInstalled: false });
    await prepared();
    await userEvent.click(button("一键应用"));
    await waitFor(() => expect(studio.toast()).toBe("主题已保存。请先在“设置与恢复”中安装 Nimbrel Skin 引擎，再一键应用。"));
    expect(sentDrafts(shell)).toHaveLength(1);
    expect(appliedIds(shell)).toEqual([]);
  });
});
