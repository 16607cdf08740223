import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../../src/App";
import type { InstalledThemeSummary, ThemeManifest } from "../../src/bridge/records";
import { deferred } from "../support/deferred";
import { installFakeShell, NEW_URL_EVENT, reject, removeFakeShell, type Responder } from "../support/fakeShell";

const SOURCE = "https://themes.example/t/aurora/manifest.json";
const LINK = `veruriruraz://install/aurora?source=${encodeURIComponent(SOURCE)}`;
/** The same theme and manifest, written differently. */
const LINK_ESCAPED = `veruriruraz://install/aur%6Fra?source=${encodeURIComponent(SOURCE)}`;
const OTHER_SOURCE = "https://themes.example/t/dusk/manifest.json";
const OTHER_LINK = `veruriruraz://install/dusk?source=${encodeURIComponent(OTHER_SOURCE)}`;
const CONFIRM_TEXT = `确认从以下 HTTPS 清单导入主题“aurora”吗？\n\n${SOURCE}`;

function manifest(id: string, name: string): ThemeManifest {
  return { id, name } as ThemeManifest;
}

const AURORA: InstalledThemeSummary = {
  id: "aurora",
  name: "极光",
  appearance: "dark",
  artworkSha256: "sha-a",
  source: "web",
  revision: 1,
  modifiedAt: 5,
};

let confirm: ReturnType<typeof vi.fn>;

beforeEach(() => {
  URL.createObjectURL = vi.fn(() => "blob:artwork");
  URL.revokeObjectURL = vi.fn();
  Element.prototype.scrollIntoView = vi.fn();
  confirm = vi.fn(() => true);
  window.confirm = confirm as unknown as typeof window.confirm;
});

afterEach(() => {
  removeFakeShell();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function shell(responders: Record<string, Responder> = {}) {
  let installed = false;
  return installFakeShell({
    list_installed_themes: () => (installed ? [AURORA] : []),
    read_installed_theme_artwork: () => ({ mime: "image/png", bytes: [1] }),
    fetch_theme_manifest: (args) => manifest(String(args.expectedThemeId), args.expectedThemeId === "aurora" ? "极光" : "黄昏"),
    install_remote_theme: (args) => {
      installed = true;
      return { id: args.expectedThemeId, manifestPath: "/m", artworkPath: "/a" };
    },
    ...responders,
  });
}

function importCalls(fake: ReturnType<typeof shell>) {
  return fake.calls.filter((call) => call.cmd === "fetch_theme_manifest" || call.cmd === "install_remote_theme");
}

function tasks() {
  return [...document.querySelectorAll<HTMLElement>("article.download-task")];
}

describe("theme-link import", () => {
  it("imports a confirmed launch link, then shows the library with the new card highlighted", async () => {
    const user = userEvent.setup();
    const fake = shell({ "shell|launch_urls": () => [LINK] });
    render(<App />);
    expect(await screen.findByRole("status")).toHaveTextContent(/^主题“极光”已导入。$/);
    expect(confirm).toHaveBeenCalledWith(CONFIRM_TEXT);
    expect(importCalls(fake).map((call) => [call.cmd, call.args])).toEqual([
      ["fetch_theme_manifest", { sourceUrl: SOURCE, expectedThemeId: "aurora" }],
      ["install_remote_theme", { sourceUrl: SOURCE, expectedThemeId: "aurora" }],
    ]);
    expect(fake.names().indexOf("list_installed_themes", fake.names().indexOf("install_remote_theme"))).toBeGreaterThan(0);
    const card = await waitFor(() => {
      const found = document.querySelector<HTMLElement>('article[data-theme-id="aurora"]');
      expect(found).not.toBeNull();
      return found!;
    });
    expect(card).toHaveClass("highlighted");
    await waitFor(() => expect(card.scrollIntoView).toHaveBeenCalledWith({ behavior: "smooth", block: "center" }));

    await user.click(screen.getByRole("button", { name: "导入记录" }));
    const [task] = tasks();
    expect(tasks()).toHaveLength(1);
    expect(task).toHaveClass("download-task", "installed");
    expect(within(task!).getByText("导入完成")).toBeInTheDocument();
    expect(within(task!).getByRole("heading", { name: "极光" })).toBeInTheDocument();
    expect(within(task!).getByText("主题已通过校验并保存到本机。")).toHaveAttribute("title", "主题已通过校验并保存到本机。");
    await user.click(within(task!).getByRole("button", { name: "在我的主题中查看" }));
    expect(document.querySelector('article[data-theme-id="aurora"]')).toHaveClass("highlighted");
  });

  it("clears the highlight 4,200 ms after the last change while the library is shown", async () => {
    vi.useFakeTimers();
    shell({ "shell|launch_urls": () => [LINK] });
    render(<App />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10);
    });
    const card = document.querySelector('article[data-theme-id="aurora"]');
    expect(card).toHaveClass("highlighted");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(4100);
    });
    expect(card).toHaveClass("highlighted");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(200);
    });
    expect(card).not.toHaveClass("highlighted");
  });

  it("handles a link text once per run, and reuses the task of a second text for the same theme", async () => {
    const user = userEvent.setup();
    const fake = shell({ "shell|launch_urls": () => [LINK] });
    render(<App />);
    await screen.findByText("主题“极光”已导入。");
    act(() => fake.emit(NEW_URL_EVENT, [LINK]));
    await act(async () => undefined);
    expect(confirm).toHaveBeenCalledTimes(1);
    act(() => fake.emit(NEW_URL_EVENT, [LINK_ESCAPED]));
    await waitFor(() => expect(importCalls(fake)).toHaveLength(4));
    expect(confirm).toHaveBeenCalledTimes(2);
    await user.click(screen.getByRole("button", { name: "导入记录" }));
    expect(tasks()).toHaveLength(1);
    const panel = screen.getByRole("region", { name: "本次导入" });
    expect(within(panel).getByText("1")).toHaveClass("download-count");
  });

  it("reports a link that is not a theme link in the toast and makes no task", async () => {
    const user = userEvent.setup();
    const fake = shell({ "shell|launch_urls": () => ["veruriruraz://INSTALL/aurora?source=x"] });
    render(<App />);
    expect(await screen.findByRole("status")).toHaveTextContent("不是受支持的 Kestro Theme 导入链接。");
    expect(confirm).not.toHaveBeenCalled();
    await user.click(screen.getByRole("button", { name: "导入记录" }));
    expect(tasks()).toHaveLength(0);
    expect(screen.getByRole("heading", { name: "还没有导入记录" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "前往 Web 主题站" })).toBeEnabled();
    expect(importCalls(fake)).toHaveLength(0);
  });

  it("does nothing for a declined link and offers the next one only after the first import has ended", async () => {
    const fetched = deferred();
    confirm.mockReturnValueOnce(true).mockReturnValueOnce(false);
    const fake = shell({
      "shell|launch_urls": () => [LINK, OTHER_LINK],
      fetch_theme_manifest: () => fetched.promise,
    });
    render(<App />);
    await waitFor(() => expect(importCalls(fake)).toHaveLength(1));
    expect(confirm).toHaveBeenCalledTimes(1);
    await act(async () => fetched.reject({ code: "DOWNLOAD_FAILED", message: "connection refused" }));
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(2));
    expect(importCalls(fake)).toHaveLength(1);
    expect(tasks()).toHaveLength(1);
  });

  it("shows a failed import in the history by its theme id, then retries it without asking", async () => {
    const user = userEvent.setup();
    const fake = shell({
      "shell|launch_urls": () => [LINK],
      install_remote_theme: () =>
        reject({ code: "THEME_ID_MISMATCH", message: "Deep-link theme ID does not match the downloaded manifest." }),
    });
    render(<App />);
    const history = await screen.findByRole("heading", { name: "导入记录" });
    expect(history).toBeInTheDocument();
    expect(screen.getByRole("status")).toHaveTextContent(/^Deep-link theme ID does not match the downloaded manifest\.$/);
    const [task] = tasks();
    expect(task).toHaveClass("failed");
    expect(within(task!).getByText("导入失败")).toBeInTheDocument();
    expect(within(task!).getByRole("heading", { name: "aurora" })).toBeInTheDocument();
    expect(within(task!).getByText("Deep-link theme ID does not match the downloaded manifest.")).toBeInTheDocument();

    const install = deferred();
    fake.respond("install_remote_theme", () => install.promise);
    await user.click(within(task!).getByRole("button", { name: "重试" }));
    const [running] = tasks();
    await waitFor(() => expect(running).toHaveClass("installing"));
    expect(within(running!).getByText("正在安装")).toBeInTheDocument();
    expect(within(running!).getByRole("heading", { name: "极光" })).toBeInTheDocument();
    expect(within(running!).getByText("正在安全保存主题和封面…")).toBeInTheDocument();
    expect(within(running!).queryByRole("button")).toBeNull();
    await act(async () => install.resolve({ id: "aurora", manifestPath: "/m", artworkPath: "/a" }));
    expect(await screen.findByText("主题“极光”已导入。")).toBeInTheDocument();
    expect(confirm).toHaveBeenCalledTimes(1);
  });

  it("disables retry while another operation runs, but never the way to the library", async () => {
    const user = userEvent.setup();
    const fetched = deferred();
    const fake = shell({
      "shell|launch_urls": () => [OTHER_LINK],
      fetch_theme_manifest: () => reject({ code: "DOWNLOAD_FAILED", message: "timed out" }),
    });
    render(<App />);
    const retry = await screen.findByRole("button", { name: "重试" });
    expect(retry).toBeEnabled();
    fake.respond("fetch_theme_manifest", () => fetched.promise);
    act(() => fake.emit(NEW_URL_EVENT, [LINK]));
    await waitFor(() => expect(tasks()).toHaveLength(2));
    const [top, bottom] = tasks();
    expect(top).toHaveClass("downloading");
    expect(within(top!).getByText("正在下载")).toBeInTheDocument();
    expect(within(top!).getByRole("heading", { name: "aurora" })).toBeInTheDocument();
    expect(within(bottom!).getByRole("button", { name: "重试" })).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "浏览 Web 主题" }));
    expect(screen.getByRole("status")).toHaveTextContent("Web 主题站尚未配置");
  });
});
