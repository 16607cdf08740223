import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../../src/App";
import type { InstalledThemeSummary } from "../../src/bridge/records";
import { deferred } from "../support/deferred";
import { INSTALLED, installFakeShell, reject, removeFakeShell, type FakeShell, type Responder } from "../support/fakeShell";

const DAY = new Date(2026, 11, 10, 12).getTime();

function theme(overrides: Partial<InstalledThemeSummary> & { id: string }): InstalledThemeSummary {
  return {
    name: overrides.id,
    appearance: "dark",
    artworkSha256: overrides.id,
    source: "local",
    revision: 1,
    modifiedAt: DAY,
    ...overrides,
  };
}

const AURORA_OLD = theme({ id: "aurora", name: "极光", artworkSha256: "sha-a", source: "web", appearance: "auto", modifiedAt: DAY - 1000 });
const AURORA_NEW = theme({ id: "local-aurora", name: "极光二", artworkSha256: "sha-a", revision: 3 });
const DUSK = theme({ id: "dusk", name: "黄昏", artworkSha256: "sha-b", appearance: "light", modifiedAt: 0 });
const ARTWORK = { mime: "image/png", bytes: [137, 80, 78, 71] };

let objectUrls = 0;

beforeEach(() => {
  objectUrls = 0;
  URL.createObjectURL = vi.fn(() => `blob:artwork-${++objectUrls}`);
  URL.revokeObjectURL = vi.fn();
  Element.prototype.scrollIntoView = vi.fn();
});

afterEach(() => {
  removeFakeShell();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function shell(responders: Record<string, Responder> = {}) {
  return installFakeShell({
    list_installed_themes: () => [AURORA_OLD, DUSK, AURORA_NEW],
    read_installed_theme_artwork: () => ARTWORK,
    ...responders,
  });
}

function cards() {
  return [...document.querySelectorAll<HTMLElement>("article.library-card:not(.template-card)")];
}

/** The family cards' grid; the built-in templates below it have buttons of the same names. */
function familyGrid(): HTMLElement {
  const grid = document.querySelector<HTMLElement>(".library-page > .library-grid");
  if (grid === null) {
    throw new Error("no family grid");
  }
  return grid;
}

/**
 * Shows the page and lets it take in every answer. The page renders the whole application, and the
 * first accessible-name query of a file is slow, so waiting for an element against a clock fails on
 * a loaded machine; the page's own progress decides when to look.
 */
async function showApp(fake: FakeShell) {
  render(<App />);
  await fake.settled();
}

function familyApplyButtons() {
  return within(familyGrid()).getAllByRole("button", { name: "应用" });
}

function artworkReads(fake: ReturnType<typeof shell>) {
  return fake.calls.filter((call) => call.cmd === "read_installed_theme_artwork").map((call) => call.args.themeId);
}

describe("library families", () => {
  it("shows one card per artwork with the newest version's texts, and the versions count only where there are several", async () => {
    const fake = shell();
    await showApp(fake);
    const [shared, single] = cards();
    expect(cards()).toHaveLength(2);
    expect(shared).toHaveAttribute("data-theme-id", "local-aurora");
    expect(within(shared!).getByRole("heading", { name: "极光二" })).toBeInTheDocument();
    expect(within(shared!).getByText("本地主题")).toBeInTheDocument();
    expect(within(shared!).getByText("深色")).toBeInTheDocument();
    expect(within(shared!).getByText("更新于 2026年12月10日 · 修订 3")).toBeInTheDocument();
    expect(within(shared!).getByRole("button", { name: "2 个版本" })).toHaveAttribute("aria-haspopup", "dialog");
    expect(single).toHaveAttribute("data-theme-id", "dusk");
    expect(within(single!).getByText("浅色")).toBeInTheDocument();
    expect(within(single!).getByText("更新于 时间未知 · 修订 1")).toBeInTheDocument();
    expect(within(single!).queryByRole("button", { name: /个版本/ })).toBeNull();
    expect(within(shared!).getByRole("img", { name: "极光二主题封面" })).toHaveAttribute("src", "blob:artwork-1");
    expect(within(single!).getByRole("img", { name: "黄昏主题封面" })).toHaveAttribute("src", "blob:artwork-2");
    expect(artworkReads(fake)).toEqual(["local-aurora", "dusk"]);
  });

  it("reads nothing again when a reload keeps each family's primary", async () => {
    const user = userEvent.setup();
    const fake = shell();
    await showApp(fake);
    expect(screen.getByRole("img", { name: "黄昏主题封面" })).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "刷新我的主题" }));
    await fake.settled();
    expect(fake.names().filter((name) => name === "list_installed_themes")).toHaveLength(2);
    expect(artworkReads(fake)).toEqual(["local-aurora", "dusk"]);
    const newer = theme({ id: "dusk-2", name: "黄昏二", artworkSha256: "sha-b", modifiedAt: DAY + 1 });
    fake.respond("list_installed_themes", () => [AURORA_OLD, DUSK, AURORA_NEW, newer]);
    await user.click(screen.getByRole("button", { name: "刷新我的主题" }));
    await fake.settled();
    expect(screen.getByRole("img", { name: "黄昏二主题封面" })).toBeInTheDocument();
    expect(artworkReads(fake)).toEqual(["local-aurora", "dusk", "dusk-2"]);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:artwork-2");
  });

  it("disables customise and apply without an installed engine, but never the cover", async () => {
    await showApp(shell());
    for (const name of ["定制", "应用"]) {
      for (const button of within(familyGrid()).getAllByRole("button", { name })) {
        expect(button).toBeDisabled();
      }
    }
    expect(screen.getByRole("button", { name: "定制极光二主题" })).toBeEnabled();
  });

  it("offers a retry on the cover after a failed read, which reads again", async () => {
    const user = userEvent.setup();
    const fake = shell({ read_installed_theme_artwork: () => reject({ code: "READ_THEME_ARTWORK_FAILED", message: "gone" }) });
    await showApp(fake);
    const cover = screen.getByRole("button", { name: "重新读取黄昏主题封面" });
    expect(cover).toHaveClass("library-artwork", "failed");
    expect(cover).toHaveTextContent("封面读取失败点击重试");
    expect(screen.queryByRole("status")).toBeNull();
    fake.respond("read_installed_theme_artwork", () => ARTWORK);
    await user.click(cover);
    await fake.settled();
    expect(screen.getByRole("img", { name: "黄昏主题封面" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "定制黄昏主题" })).not.toHaveClass("failed");
    expect(artworkReads(fake).filter((id) => id === "dusk")).toHaveLength(2);
  });

  it("drops an artwork answer that arrives after its card has gone", async () => {
    const user = userEvent.setup();
    const late = deferred();
    const fake = shell({
      list_installed_themes: () => [DUSK],
      read_installed_theme_artwork: () => late.promise,
    });
    await showApp(fake);
    expect(screen.getByText("正在读取封面")).toBeInTheDocument();
    fake.respond("list_installed_themes", () => []);
    await user.click(screen.getByRole("button", { name: "刷新我的主题" }));
    await fake.settled();
    expect(screen.getByText("还没有本地主题")).toBeInTheDocument();
    await act(async () => late.resolve(ARTWORK));
    expect(URL.createObjectURL).not.toHaveBeenCalled();
  });

  it("reads a card's artwork only with the frame that draws the card, and nothing for a card gone before it", async () => {
    const user = userEvent.setup();
    const frames = new Map<number, FrameRequestCallback>();
    let nextFrame = 0;
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => {
      frames.set(++nextFrame, callback);
      return nextFrame;
    });
    vi.spyOn(window, "cancelAnimationFrame").mockImplementation((id) => void frames.delete(id));
    const drawFrame = () =>
      act(() => {
        const due = [...frames.values()];
        frames.clear();
        due.forEach((callback) => callback(performance.now()));
      });

    // Waited for by the page's progress, not by the cards' appearance: a card can be in the
    // document before its effects have run and asked for the frame.
    const fake = shell();
    await showApp(fake);
    expect(screen.getByRole("button", { name: "定制极光二主题" })).toBeInTheDocument();
    expect(artworkReads(fake)).toEqual([]);
    drawFrame();
    await fake.settled();
    expect(artworkReads(fake)).toEqual(["local-aurora", "dusk"]);

    fake.respond("list_installed_themes", () => [theme({ id: "ember", artworkSha256: "sha-c" })]);
    await user.click(screen.getByRole("button", { name: "刷新我的主题" }));
    await fake.settled();
    expect(screen.getByRole("button", { name: "定制ember主题" })).toBeInTheDocument();
    fake.respond("list_installed_themes", () => []);
    await user.click(screen.getByRole("button", { name: "刷新我的主题" }));
    await fake.settled();
    expect(screen.getByText("还没有本地主题")).toBeInTheDocument();
    drawFrame();
    expect(artworkReads(fake)).toEqual(["local-aurora", "dusk"]);
  });

  it("shows the empty state with its own buttons when nothing is installed", async () => {
    await showApp(installFakeShell());
    expect(screen.getByRole("heading", { name: "还没有本地主题" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "本地上传图片" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "浏览 Web 主题" })).toBeEnabled();
    expect(document.querySelector(".library-page > .library-grid")).toBeNull();
  });
});

describe("versions dialog", () => {
  async function openVersions(user: ReturnType<typeof userEvent.setup>) {
    const button = screen.getByRole("button", { name: "2 个版本" });
    await user.click(button);
    return { button, dialog: screen.getByRole("dialog", { name: "极光二的版本" }) };
  }

  it("lists the versions newest first and keeps the focus on the close button when every row is disabled", async () => {
    const user = userEvent.setup();
    await showApp(shell());
    const { button, dialog } = await openVersions(user);
    expect(dialog).toHaveAttribute("aria-modal", "true");
    const rows = within(dialog).getAllByRole("listitem");
    expect(rows.map((row) => row.textContent)).toEqual([
      "本地 · 修订 3极光二2026年12月10日 · local-aurora定制应用",
      "Web · 修订 1极光2026年12月10日 · aurora定制应用",
    ]);
    const close = within(dialog).getByRole("button", { name: "关闭版本列表" });
    expect(close).toHaveFocus();
    await user.tab();
    expect(close).toHaveFocus();
    await user.tab({ shift: true });
    expect(close).toHaveFocus();
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(button).toHaveFocus();
  });

  it("wraps Tab from the last enabled button to the close button and back", async () => {
    const user = userEvent.setup();
    await showApp(shell({ engine_status: () => INSTALLED }));
    expect(familyApplyButtons()[0]).toBeEnabled();
    const { dialog } = await openVersions(user);
    const close = within(dialog).getByRole("button", { name: "关闭版本列表" });
    const lastApply = within(dialog).getAllByRole("button", { name: "应用" }).at(-1)!;
    lastApply.focus();
    await user.tab();
    expect(close).toHaveFocus();
    await user.tab({ shift: true });
    expect(lastApply).toHaveFocus();
  });

  it("closes on a press on the veil, not on one that starts inside the dialog", async () => {
    const user = userEvent.setup();
    await showApp(shell());
    const { dialog } = await openVersions(user);
    const backdrop = dialog.parentElement!;
    expect(backdrop).toHaveAttribute("role", "presentation");
    fireEvent.mouseDown(dialog);
    fireEvent.mouseUp(backdrop);
    fireEvent.click(backdrop);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    fireEvent.mouseDown(backdrop);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("apply flow", () => {
  it("asks for a restart in its own dialog; cancelling invokes nothing more", async () => {
    const user = userEvent.setup();
    const fake = shell({
      engine_status: () => INSTALLED,
      apply_installed_theme: () => ({
        action: "apply",
        success: false,
        confirmationRequired: true,
        message: "应用主题需要重启 Kestro，未保存的输入可能丢失。",
      }),
    });
    await showApp(fake);
    const [apply] = familyApplyButtons();
    expect(apply).toBeEnabled();
    await user.click(apply!);
    await fake.settled();
    const dialog = screen.getByRole("dialog", { name: "需要重启 Kestro" });
    expect(dialog).toHaveTextContent("应用主题需要重启 Kestro，未保存的输入可能丢失。");
    expect(apply).toBeEnabled();
    await user.keyboard("{Escape}");
    fireEvent.mouseDown(dialog.parentElement!);
    expect(screen.getByRole("dialog")).toBe(dialog);
    const before = fake.calls.length;
    await user.click(within(dialog).getByRole("button", { name: "取消" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("status")).toHaveTextContent("已取消应用主题。");
    expect(fake.calls).toHaveLength(before);
    expect(fake.calls.filter((call) => call.cmd === "apply_installed_theme").map((call) => call.args)).toEqual([
      { themeId: "local-aurora", restartConfirmed: false },
    ]);
  });

  it("applies again with the restart confirmed, shows the answer and refreshes the status", async () => {
    const user = userEvent.setup();
    const fake = shell({
      engine_status: () => INSTALLED,
      apply_installed_theme: (args) =>
        args.restartConfirmed
          ? { action: "apply", success: true, confirmationRequired: false, message: "已应用主题：极光" }
          : { action: "apply", success: false, confirmationRequired: true, message: "需要重启" },
    });
    await showApp(fake);
    await user.click(screen.getByRole("button", { name: "2 个版本" }));
    const rows = within(screen.getByRole("dialog")).getAllByRole("listitem");
    expect(within(rows[1]!).getByRole("button", { name: "应用" })).toBeEnabled();
    await user.click(within(rows[1]!).getByRole("button", { name: "应用" }));
    await fake.settled();
    const dialog = screen.getByRole("dialog", { name: "需要重启 Kestro" });
    expect(screen.queryByRole("dialog", { name: "极光二的版本" })).toBeNull();
    await user.click(within(dialog).getByRole("button", { name: "重启并应用" }));
    await fake.settled();
    expect(screen.getByRole("status")).toHaveTextContent("已应用主题：极光");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.calls.filter((call) => call.cmd === "apply_installed_theme").map((call) => call.args)).toEqual([
      { themeId: "aurora", restartConfirmed: false },
      { themeId: "aurora", restartConfirmed: true },
    ]);
    expect(fake.names().at(-1)).toBe("engine_status");
    expect(fake.names().filter((name) => name === "engine_status")).toHaveLength(2);
  });

  it("keeps the buttons disabled while applying and shows a failure's message without refreshing the status", async () => {
    const user = userEvent.setup();
    const answer = deferred();
    const fake = shell({ engine_status: () => INSTALLED, apply_installed_theme: () => answer.promise });
    await showApp(fake);
    const [apply] = familyApplyButtons();
    expect(apply).toBeEnabled();
    await user.click(apply!);
    expect(apply).toBeDisabled();
    expect(screen.getByRole("button", { name: "定制极光二主题" })).toBeEnabled();
    await act(async () => answer.reject({ code: "ENGINE_OPERATION_FAILED", message: "Install Nimbrel Skin before applying a theme." }));
    expect(screen.getByRole("status")).toHaveTextContent(/^Install Nimbrel Skin before applying a theme\.$/);
    expect(apply).toBeEnabled();
    expect(fake.names().filter((name) => name === "engine_status")).toHaveLength(1);
  });

  it("leaves a failed status refresh's message in the toast after a successful apply", async () => {
    const user = userEvent.setup();
    const fake = shell({
      engine_status: () => INSTALLED,
      apply_installed_theme: () => ({ action: "apply", success: true, confirmationRequired: false, message: "已应用主题：极光二" }),
    });
    await showApp(fake);
    const [apply] = familyApplyButtons();
    expect(apply).toBeEnabled();
    fake.respond("engine_status", () => reject({ code: "ENGINE_OPERATION_FAILED", message: "status script timed out" }));
    await user.click(apply!);
    await fake.settled();
    expect(screen.getByRole("status")).toHaveTextContent(/^status script timed out$/);
  });
});
