import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { LocalThemeDraft, SavedLocalTheme } from "../../src/bridge/records";
import { applyTemplate, customiseTemplate } from "../../src/templates/templateActions";
import { TEMPLATES } from "../../src/templates/templates";
import { TemplatesSection } from "../../src/templates/TemplatesSection";
import { deferred } from "../support/deferred";
import { fakeHost } from "../support/fakeHost";
import { installFakeShell, reject, removeFakeShell, type FakeShell } from "../support/fakeShell";

afterEach(removeFakeShell);

const sunset = TEMPLATES[0]!;
const saved: SavedLocalTheme = { id: "local-00000000abcd", revision: 1, manifestPath: "m", artworkPath: "a" };
const summary = {
  id: saved.id,
  name: sunset.name,
  appearance: "dark",
  artworkSha256: "sha",
  source: "local",
  revision: 1,
  modifiedAt: 0,
};

function callsOf(shell: FakeShell, cmd: string) {
  return shell.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
}

describe("template actions", () => {
  it("opens a template in the studio as a web copy", async () => {
    const page = fakeHost({ now: 7 });
    await customiseTemplate(page.host, sunset);
    expect(page.page.view).toBe("create");
    expect(page.page.studioSetup).toMatchObject({ key: "template-sunset-study-7", mode: "web-copy" });
    expect(page.page.studioSetup?.file?.name).toBe("sunset-study.png");
    expect(page.page.studioSetup?.draft?.name).toBe("暮光书房");
    expect(page.toast()).toBe("本地模板已载入，保存后会出现在“我的主题”。");
    expect(page.busy()).toBe(false);
  });

  it("saves the template, shows it highlighted in the library (which reads the list as it is shown) and applies it", async () => {
    let stored = false;
    const shell = installFakeShell({
      save_local_theme: () => {
        stored = true;
        return saved;
      },
      list_installed_themes: () => (stored ? [summary] : []),
      apply_installed_theme: () => ({ action: "apply", success: true, confirmationRequired: false, message: "已应用主题：暮光书房" }),
    });
    const page = fakeHost({ view: "settings" });
    await applyTemplate(page.host, sunset);
    expect(shell.names()).toEqual([
      "save_local_theme",
      "list_installed_themes",
      "list_installed_themes",
      "apply_installed_theme",
      "engine_status",
    ]);
    const [{ draft, imageBytes }] = callsOf(shell, "save_local_theme") as [{ draft: LocalThemeDraft; imageBytes: number[] }];
    expect(draft).toMatchObject({ name: "暮光书房", eyebrow: "原创动漫 · Kestro Theme", revision: 1 });
    expect(draft.palette).toMatchObject({ appearance: "dark", accent: "#8a75e8" });
    expect(draft).not.toHaveProperty("id");
    expect(imageBytes.slice(0, 4)).toEqual([137, 80, 78, 71]);
    expect(callsOf(shell, "apply_installed_theme")).toEqual([{ themeId: saved.id, restartConfirmed: false }]);
    expect(page.page.themes).toEqual([summary]);
    expect([page.page.view, page.page.highlighted]).toEqual(["library", saved.id]);
    expect(page.toast()).toBe("已应用主题：暮光书房");
    expect(page.busy()).toBe(false);
  });

  it("shows the saving toast and keeps the page busy until the apply has ended", async () => {
    const apply = deferred();
    installFakeShell({ save_local_theme: () => saved, apply_installed_theme: () => apply.promise });
    const page = fakeHost();
    const applying = applyTemplate(page.host, sunset);
    expect(page.toast()).toBe("正在保存“暮光书房”…");
    await vi.waitFor(() => expect(page.page.highlighted).toBe(saved.id));
    expect(page.busy()).toBe(true);
    apply.resolve({
      action: "apply",
      success: false,
      confirmationRequired: true,
      message: "应用主题需要重启 Kestro，未保存的输入可能丢失。",
    });
    await applying;
    expect(page.page.pendingApply?.themeId).toBe(saved.id);
    expect(page.busy()).toBe(false);
  });

  it("shows a refused save and applies nothing", async () => {
    const shell = installFakeShell({ save_local_theme: () => reject({ code: "STORE_WRITE_FAILED", message: "disk full" }) });
    const page = fakeHost();
    await applyTemplate(page.host, sunset);
    expect(shell.names()).toEqual(["save_local_theme"]);
    expect(page.toast()).toBe("disk full");
    expect(page.page.highlighted).toBeNull();
    expect(page.busy()).toBe(false);
  });

  it("only explains itself in the browser preview", async () => {
    const page = fakeHost();
    await applyTemplate(page.host, sunset);
    expect(page.toast()).toBe("请在桌面应用中应用本地模板。");
    expect(page.busy()).toBe(false);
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
