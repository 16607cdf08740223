import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../src/App";
import { APPEARANCE_STORAGE_KEY } from "../src/lib/appearance";
import { installFakeColorScheme, removeFakeColorScheme } from "./support/fakeColorScheme";
import { INSTALLED, installFakeShell, reject, removeFakeShell } from "./support/fakeShell";

beforeEach(() => {
  localStorage.clear();
  delete document.documentElement.dataset.appearance;
});

afterEach(() => {
  removeFakeShell();
  removeFakeColorScheme();
  vi.restoreAllMocks();
});

function rail() {
  // The studio's controls are a labelled aside of their own.
  const found = document.querySelector<HTMLElement>(".icon-rail");
  if (found === null) {
    throw new Error("no icon rail");
  }
  return found;
}

function countOf(names: string[], cmd: string) {
  return names.filter((name) => name === cmd).length;
}

describe("start-up", () => {
  it("inside the shell sends status, the library's list reload, the launch-URL query and the subscription, in this order", async () => {
    const fake = installFakeShell();
    render(<App />);
    await waitFor(() => expect(fake.calls).toHaveLength(4));
    expect(fake.calls).toEqual([
      { cmd: "engine_status", args: {} },
      { cmd: "list_installed_themes", args: {} },
      { cmd: "shell|launch_urls", args: {} },
      { cmd: "shell|listen", args: { event: "url-scheme://new-url" } },
    ]);
    expect(document.documentElement.dataset.appearance).toBe("dark");
    expect(screen.getByRole("button", { name: "我的主题" })).toHaveAttribute("aria-current", "page");
    expect(document.querySelector("main.market-content > section.library-page")).not.toBeNull();
  });

  it("in a browser invokes nothing and shows the engine as not installed with its buttons disabled", async () => {
    const user = userEvent.setup();
    render(<App />);
    await user.click(screen.getByRole("button", { name: "设置" }));
    expect(screen.getByText("首次使用前需要安装受管主题引擎。")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "安装引擎" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "恢复官方外观" })).toBeDisabled();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("unsubscribes at once when the subscription answers after the page has gone", async () => {
    const fake = installFakeShell();
    const { unmount } = render(<App />);
    unmount();
    await waitFor(() => expect(fake.names()).toContain("shell|unlisten"));
    expect(fake.calls.at(-1)).toEqual({ cmd: "shell|unlisten", args: { event: "url-scheme://new-url", id: 1 } });
  });

  it("unsubscribes when the page goes away after subscribing", async () => {
    const fake = installFakeShell();
    const { unmount } = render(<App />);
    await waitFor(() => expect(fake.listenerCount("url-scheme://new-url")).toBe(1));
    await act(async () => undefined);
    unmount();
    expect(fake.listenerCount("url-scheme://new-url")).toBe(0);
  });

  it("does not report a failing launch-URL query or subscription", async () => {
    installFakeShell({ "shell|launch_urls": () => reject("shell command shell|launch_urls is not allowed") });
    window.__KESTRO_SHELL__!.listen = () => Promise.reject("not allowed");
    render(<App />);
    await act(async () => undefined);
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("manager look", () => {
  it("reads an unknown stored value as system, which follows the system scheme live", async () => {
    localStorage.setItem(APPEARANCE_STORAGE_KEY, "blue");
    const scheme = installFakeColorScheme(true);
    render(<App />);
    expect(screen.getByRole("button", { name: "外观：跟随系统" })).toBeInTheDocument();
    expect(document.documentElement.dataset.appearance).toBe("dark");
    act(() => scheme.setDark(false));
    expect(document.documentElement.dataset.appearance).toBe("light");
  });

  it("cycles system, light, dark, system, storing each value at once; light and dark ignore the system", async () => {
    const user = userEvent.setup();
    const scheme = installFakeColorScheme(false);
    render(<App />);
    const steps = [
      ["外观：跟随系统", "light"],
      ["外观：浅色模式", "light"],
      ["外观：深色模式", "dark"],
      ["外观：跟随系统", "light"],
    ] as const;
    for (const [index, [name, look]] of steps.entries()) {
      const button = screen.getByRole("button", { name });
      expect(button).toHaveAttribute("data-tooltip", name.slice(3));
      expect(document.documentElement.dataset.appearance).toBe(look);
      if (index === 1) {
        act(() => scheme.setDark(true));
        expect(document.documentElement.dataset.appearance).toBe("light");
        act(() => scheme.setDark(false));
      }
      if (index < steps.length - 1) {
        await user.click(button);
        expect(localStorage.getItem(APPEARANCE_STORAGE_KEY)).toBe(["light", "dark", "system"][index]);
      }
    }
    expect(scheme.listenerCount()).toBe(1);
  });

  it("resolves system to dark where media queries cannot be matched", () => {
    expect(window.matchMedia).toBeUndefined();
    render(<App />);
    expect(document.documentElement.dataset.appearance).toBe("dark");
  });

  it("starts from the stored preference and is set from the settings' segmented control", async () => {
    const user = userEvent.setup();
    localStorage.setItem(APPEARANCE_STORAGE_KEY, "dark");
    installFakeColorScheme(true);
    render(<App />);
    await user.click(screen.getByRole("button", { name: "设置" }));
    const options = document.querySelector(".appearance-options") as HTMLElement;
    expect(within(options).getByRole("button", { name: "深色模式" })).toHaveClass("active");
    await user.click(within(options).getByRole("button", { name: "浅色模式" }));
    expect(document.documentElement.dataset.appearance).toBe("light");
    expect(localStorage.getItem(APPEARANCE_STORAGE_KEY)).toBe("light");
    expect(within(options).getByRole("button", { name: "浅色模式" })).toHaveClass("active");
    expect(screen.getByRole("button", { name: "外观：浅色模式" })).toBeInTheDocument();
  });
});

describe("icon rail and views", () => {
  it("marks the current view and draws only it", async () => {
    const user = userEvent.setup();
    render(<App />);
    const nav = within(rail()).getByRole("navigation", { name: "主导航" });
    expect(within(nav).getAllByRole("button").map((button) => button.getAttribute("aria-label"))).toEqual([
      "我的主题",
      "本地上传",
      "导入记录",
    ]);
    for (const [name, sectionClass] of [
      ["导入记录", "downloads-page"],
      ["本地上传", "theme-studio"],
      ["设置", "settings-page"],
      ["我的主题", "library-page"],
    ] as const) {
      await user.click(screen.getByRole("button", { name }));
      const current = screen.getByRole("button", { name });
      expect(current).toHaveClass("rail-button", "active");
      expect(current).toHaveAttribute("aria-current", "page");
      expect(current.querySelector("svg")).toHaveAttribute("data-icon-style", "filled");
      expect(rail().querySelectorAll("[aria-current]")).toHaveLength(1);
      expect(document.querySelectorAll("main.market-content > section")).toHaveLength(1);
      expect(document.querySelector(`main.market-content > section.${sectionClass}`)).not.toBeNull();
    }
    const other = screen.getByRole("button", { name: "导入记录" });
    expect(other).toHaveClass("rail-button");
    expect(other).not.toHaveClass("active");
    expect(other.querySelector("svg")).toHaveAttribute("data-icon-style", "regular");
    expect(other.querySelector("svg")).toHaveAttribute("aria-hidden", "true");
  });

  it("reloads the list on every switch to the library, and never when it is already shown", async () => {
    const user = userEvent.setup();
    const fake = installFakeShell();
    render(<App />);
    await waitFor(() => expect(fake.calls).toHaveLength(4));
    const reloads = () => countOf(fake.names(), "list_installed_themes");
    await user.click(screen.getByRole("button", { name: "我的主题" }));
    await user.click(screen.getByRole("button", { name: "Kestro Theme 首页" }));
    expect(reloads()).toBe(1);
    await user.click(screen.getByRole("button", { name: "设置" }));
    await user.click(screen.getByRole("button", { name: "Kestro Theme 首页" }));
    expect(reloads()).toBe(2);
    await user.click(screen.getByRole("button", { name: "导入记录" }));
    await user.click(screen.getByRole("button", { name: "我的主题" }));
    expect(reloads()).toBe(3);
    expect(countOf(fake.names(), "engine_status")).toBe(1);
  });

  it("starts a fresh studio from the rail even while the studio is shown", async () => {
    const user = userEvent.setup();
    const now = vi.spyOn(Date, "now").mockReturnValue(1000);
    render(<App />);
    await user.click(within(rail()).getByRole("button", { name: "本地上传" }));
    expect(document.querySelector(".theme-studio")).toHaveAttribute("data-studio-key", "new-1000");
    now.mockReturnValue(2000);
    await user.click(within(rail()).getByRole("button", { name: "本地上传" }));
    expect(document.querySelector(".theme-studio")).toHaveAttribute("data-studio-key", "new-2000");
  });

  it("opens a chosen file in the studio, also the same file twice in a row", async () => {
    const user = userEvent.setup();
    const now = vi.spyOn(Date, "now").mockReturnValue(5);
    render(<App />);
    const input = document.querySelector<HTMLInputElement>("input[type=file]")!;
    expect(input).toHaveAttribute("accept", "image/png,image/jpeg,image/webp");
    const file = new File([new Uint8Array(3)], "sky.png", { type: "image/png" });
    await user.upload(input, file);
    expect(document.querySelector(".theme-studio")).toHaveAttribute("data-studio-key", "upload-5-sky.png-3");
    expect(input.value).toBe("");
    await user.click(screen.getByRole("button", { name: "我的主题" }));
    now.mockReturnValue(6);
    await user.upload(input, file);
    expect(document.querySelector(".theme-studio")).toHaveAttribute("data-studio-key", "upload-6-sky.png-3");
  });
});

describe("file drops", () => {
  it("swallows a file dropped outside the studio, so the web view never opens it in the page's place", async () => {
    const user = userEvent.setup();
    render(<App />);
    const library = document.querySelector(".library-page")!;
    const file = new File([], "sky.png", { type: "image/png" });
    expect(fireEvent.dragOver(library, { dataTransfer: { types: ["Files"], files: [file] } })).toBe(false);
    expect(fireEvent.drop(library, { dataTransfer: { types: ["Files"], files: [file] } })).toBe(false);
    expect(fireEvent.drop(library, { dataTransfer: { types: ["text/plain"], files: [] } })).toBe(true);

    await user.click(within(rail()).getByRole("button", { name: "本地上传" }));
    expect(fireEvent.drop(document.querySelector(".theme-studio")!, { dataTransfer: { types: [], files: [] } })).toBe(
      false,
    );
  });
});

describe("toast and error texts", () => {
  it("shows a CommandError by its message alone and closes only through its button", async () => {
    const user = userEvent.setup();
    installFakeShell({ engine_status: () => reject({ code: "ENGINE_OPERATION_FAILED", message: "status script exited with status 1" }) });
    render(<App />);
    const toast = await screen.findByRole("status");
    expect(toast).toHaveClass("toast");
    expect(toast).toHaveTextContent(/^status script exited with status 1$/);
    await user.click(within(toast).getByRole("button", { name: "关闭提示" }));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("shows a plain-text rejection unchanged and replaces the message with the next one", async () => {
    const user = userEvent.setup();
    const fake = installFakeShell({ list_installed_themes: () => reject("Command list_installed_themes not found") });
    render(<App />);
    expect(await screen.findByRole("status")).toHaveTextContent("Command list_installed_themes not found");
    fake.respond("list_installed_themes", () => reject({ code: "THEME_LIST_TASK_FAILED", message: "task 7 panicked" }));
    await user.click(screen.getByRole("button", { name: "设置" }));
    await user.click(screen.getByRole("button", { name: "我的主题" }));
    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent(/^task 7 panicked$/));
    expect(screen.getAllByRole("status")).toHaveLength(1);
  });
});

describe("settings view inside the shell", () => {
  it("installs the engine, keeping its buttons disabled while busy, then shows the refreshed status", async () => {
    const user = userEvent.setup();
    let finish: (value: unknown) => void = () => undefined;
    const fake = installFakeShell({
      install_engine: () =>
        new Promise((resolve) => {
          finish = resolve;
        }),
    });
    render(<App />);
    await user.click(screen.getByRole("button", { name: "设置" }));
    await user.click(screen.getByRole("button", { name: "安装引擎" }));
    expect(screen.getByRole("button", { name: "安装引擎" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "恢复官方外观" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "外观：跟随系统" })).toBeEnabled();
    fake.respond("engine_status", () => INSTALLED);
    await act(async () => finish({ action: "install", success: true, confirmationRequired: false, message: "Nimbrel Skin 引擎安装完成。" }));
    expect(await screen.findByText("引擎已安装，可以安全应用本地主题。")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "重新安装引擎" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "恢复官方外观" })).toBeEnabled();
    expect(screen.getByRole("status")).toHaveTextContent("Nimbrel Skin 引擎安装完成。");
    expect(fake.names().slice(-2)).toEqual(["install_engine", "engine_status"]);
  });

  it("shows an engine failure's message in the toast", async () => {
    const user = userEvent.setup();
    installFakeShell({
      engine_status: () => INSTALLED,
      install_engine: () => reject({ code: "ENGINE_OPERATION_FAILED", message: "install-nimbrel-skin-macos.sh: permission denied" }),
    });
    render(<App />);
    await user.click(screen.getByRole("button", { name: "设置" }));
    await user.click(await screen.findByRole("button", { name: "重新安装引擎" }));
    expect(await screen.findByRole("status")).toHaveTextContent(/^install-nimbrel-skin-macos.sh: permission denied$/);
    expect(screen.getByRole("button", { name: "重新安装引擎" })).toBeEnabled();
  });

  it("asks before restoring while the host runs; declining invokes nothing more", async () => {
    const user = userEvent.setup();
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    const fake = installFakeShell({
      engine_status: () => ({ ...INSTALLED, kestroRunning: true }),
      restore_official_appearance: () => ({ action: "restore", success: false, confirmationRequired: true, message: "恢复官方外观需要重启 Kestro，是否继续？" }),
    });
    render(<App />);
    await user.click(screen.getByRole("button", { name: "设置" }));
    await user.click(await screen.findByRole("button", { name: "恢复官方外观" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "恢复官方外观" })).toBeEnabled());
    expect(confirm).toHaveBeenCalledWith("恢复官方外观需要重启 Kestro，是否继续？");
    expect(fake.names().slice(-1)).toEqual(["restore_official_appearance"]);
    expect(countOf(fake.names(), "restore_official_appearance")).toBe(1);
    expect(countOf(fake.names(), "engine_status")).toBe(1);
    expect(screen.queryByRole("status")).toBeNull();
  });
});
