import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../../src/App";
import type { InstalledThemeSummary, LocalThemeDraft } from "../../src/bridge/records";
import { INSTALLED, installFakeShell, removeFakeShell } from "../support/fakeShell";

beforeEach(() => {
  URL.createObjectURL = vi.fn(() => "blob:x");
  URL.revokeObjectURL = vi.fn();
  Element.prototype.scrollIntoView = vi.fn();
});

afterEach(() => {
  removeFakeShell();
});

const SAVED_ID = "local-0000000000f1";
const savedSummary: InstalledThemeSummary = {
  id: SAVED_ID,
  name: "暮光书房",
  appearance: "dark",
  artworkSha256: "sha-template",
  source: "local",
  revision: 1,
  modifiedAt: 0,
};

function templateCard(name: string) {
  const section = screen.getByRole("region", { name: "本地动漫模板" });
  return within(within(section).getByRole("heading", { name }).closest("article")!);
}

describe("templates in the library", () => {
  it("applies a template: saves it, reloads, highlights its card and runs the apply flow", async () => {
    const user = userEvent.setup();
    let saved = false;
    const shell = installFakeShell({
      engine_status: () => INSTALLED,
      list_installed_themes: () => (saved ? [savedSummary] : []),
      read_installed_theme_artwork: () => ({ mime: "image/png", bytes: [137, 80, 78, 71] }),
      save_local_theme: () => {
        saved = true;
        return { id: SAVED_ID, revision: 1, manifestPath: "m", artworkPath: "a" };
      },
      apply_installed_theme: () => ({ action: "apply", success: true, confirmationRequired: false, message: "已应用主题：暮光书房" }),
    });
    render(<App />);
    const apply = templateCard("暮光书房").getByRole("button", { name: "应用" });
    await waitFor(() => expect(apply).toBeEnabled());
    await user.click(apply);
    expect(await screen.findByRole("status")).toHaveTextContent("已应用主题：暮光书房");
    const draft = shell.calls.find((call) => call.cmd === "save_local_theme")?.args.draft as LocalThemeDraft;
    expect(draft).toMatchObject({ name: "暮光书房", eyebrow: "原创动漫 · Kestro Theme", palette: { accent: "#8a75e8" } });
    expect(shell.calls.find((call) => call.cmd === "apply_installed_theme")?.args).toEqual({
      themeId: SAVED_ID,
      restartConfirmed: false,
    });
    expect(document.querySelector(`article[data-theme-id="${SAVED_ID}"]`)).not.toBeNull();
  });

  it("customises a template in the studio as a web copy", async () => {
    const user = userEvent.setup();
    installFakeShell();
    render(<App />);
    await user.click(screen.getByRole("button", { name: "定制星夜旅人模板" }));
    expect(screen.getByRole("heading", { name: "定制 Web 主题" })).toBeInTheDocument();
    expect(screen.getByText("保存后会创建本地副本")).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: /主题名称/ })).toHaveValue("星夜旅人");
    expect(screen.getByRole("status")).toHaveTextContent("本地模板已载入，保存后会出现在“我的主题”。");
  });

  it("customises an installed local theme from its card", async () => {
    const user = userEvent.setup();
    const stored: LocalThemeDraft = {
      id: SAVED_ID,
      revision: 2,
      name: "我的暮光",
      eyebrow: "e",
      headline: "h",
      description: "d",
      focusX: 0.5,
      focusY: 0.5,
      safeArea: "right",
      palette: { appearance: "dark", accent: "#8a75e8", surface: "#1e1f35", surfaceMuted: "#2c2c4e", text: "#f5f6f2", textMuted: "#a3a4aa", border: "#46447b" },
    };
    const shell = installFakeShell({
      list_installed_themes: () => [savedSummary],
      read_installed_theme_artwork: () => ({ mime: "image/png", bytes: [137, 80, 78, 71] }),
      read_installed_theme_for_edit: () => ({
        summary: savedSummary,
        localDraft: stored,
        focusX: 0.5,
        focusY: 0.5,
        portraitFocusX: null,
        portraitFocusY: null,
        safeArea: "right",
        mime: "image/png",
        bytes: [137, 80, 78, 71],
      }),
    });
    render(<App />);
    await user.click(await screen.findByRole("button", { name: "定制暮光书房主题" }));
    expect(await screen.findByRole("heading", { name: "编辑本地主题" })).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: /主题名称/ })).toHaveValue("我的暮光");
    expect(screen.getByRole("button", { name: "文字靠右" })).toHaveClass("active");
    expect(screen.getByRole("status")).toHaveTextContent("本地主题已载入，保存会更新同一个主题。");
    expect(shell.calls.find((call) => call.cmd === "read_installed_theme_for_edit")?.args).toEqual({ themeId: SAVED_ID });
  });
});
