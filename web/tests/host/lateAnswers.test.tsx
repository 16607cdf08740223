// Answers that arrive after the user has moved on: each changes only what nobody changed since it
// was asked for. The fake shell answers out of order; the page is the whole App.
import { act, render, screen, within } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../../src/App";
import type {
  EngineOperation,
  InstalledThemeSummary,
  SavedLocalTheme,
  ThemeManifest,
} from "../../src/bridge/records";
import { generatePalette } from "../../src/studio/palette";
import { deferred, type Deferred } from "../support/deferred";
import {
  INSTALLED,
  installFakeShell,
  NEW_URL_EVENT,
  NOT_INSTALLED,
  reject,
  removeFakeShell,
  type FakeShell,
  type Responder,
} from "../support/fakeShell";
import { editableTheme, PNG } from "../support/themes";

// jsdom decodes no images: every image decodes as a wide, light picture once the gate is open, so
// a studio gets its prepared image (and its save buttons) as it would in the web view.
const decoding = vi.hoisted(() => ({ gate: Promise.resolve() }));
const SAMPLE = "#f0f0f0";
vi.mock("../../src/studio/imagePreparation", async (importOriginal) => {
  const real = await importOriginal<typeof import("../../src/studio/imagePreparation")>();
  return {
    ...real,
    browserImageDecoder: async () => {
      await decoding.gate;
      return { width: 1600, height: 1000, sample: () => SAMPLE };
    },
  };
});

let confirm: ReturnType<typeof vi.fn>;

beforeEach(() => {
  URL.createObjectURL = vi.fn(() => "blob:x");
  URL.revokeObjectURL = vi.fn();
  Element.prototype.scrollIntoView = vi.fn();
  confirm = vi.fn(() => true);
  window.confirm = confirm as unknown as typeof window.confirm;
  decoding.gate = Promise.resolve();
});

afterEach(() => {
  removeFakeShell();
  vi.restoreAllMocks();
});

function summary(id: string, name: string, sha = `sha-${id}`, modifiedAt = 0): InstalledThemeSummary {
  return { id, name, appearance: "dark", artworkSha256: sha, source: "web", revision: 1, modifiedAt };
}

function applied(name: string): EngineOperation {
  return { action: "apply", success: true, confirmationRequired: false, message: `已应用主题：${name}` };
}

/** Answers each call of a command with the next of `answers`; the last one answers every later call. */
function inTurn(...answers: Responder[]): Responder {
  let call = 0;
  return (args) => answers[Math.min(call++, answers.length - 1)]!(args);
}

const studioKey = () => document.querySelector(".theme-studio")?.getAttribute("data-studio-key") ?? "no studio";
const nameField = () => screen.getByRole("textbox", { name: /主题名称/ });
const toast = () => screen.queryByRole("status")?.querySelector(".toast-text")?.textContent ?? null;
const railButton = (name: string) =>
  within(document.querySelector<HTMLElement>(".icon-rail")!).getByRole("button", { name });
const countOf = (shell: FakeShell, cmd: string) => shell.names().filter((name) => name === cmd).length;

async function typeName(user: UserEvent, text: string) {
  await user.clear(nameField());
  await user.type(nameField(), text);
}

describe("an answer asks to change the view after the user opened the studio", () => {
  const SAVED: SavedLocalTheme = { id: "local-0000000000f1", revision: 1, manifestPath: "m", artworkPath: "a" };

  it("a template's save: the studio and its typed name stay; the apply still runs", async () => {
    const save = deferred<SavedLocalTheme>();
    const shell = installFakeShell({
      engine_status: () => INSTALLED,
      save_local_theme: () => save.promise,
      apply_installed_theme: () => applied("暮光书房"),
      read_installed_theme_artwork: () => ({ mime: "image/png", bytes: PNG }),
    });
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    const card = within(screen.getByRole("heading", { name: "暮光书房" }).closest("article")!);
    await user.click(card.getByRole("button", { name: "应用" }));
    await user.click(railButton("本地上传"));
    await typeName(user, "我的草稿");

    save.resolve(SAVED);
    await shell.settled();

    expect(studioKey()).toMatch(/^new-/);
    expect(nameField()).toHaveValue("我的草稿");
    expect(shell.calls.filter((call) => call.cmd === "apply_installed_theme").map((call) => call.args)).toEqual([
      { themeId: SAVED.id, restartConfirmed: false },
    ]);
    expect(toast()).toBe("已应用主题：暮光书房");
  });

  const SOURCE = "https://themes.example/t/aurora/manifest.json";
  const LINK = `veruriruraz://install/aurora?source=${encodeURIComponent(SOURCE)}`;

  it.each([
    {
      outcome: "succeeds",
      settle: (fetched: Deferred<unknown>) => fetched.resolve({ id: "aurora", name: "极光" }),
      text: "主题“极光”已导入。",
      stage: "installed",
    },
    {
      outcome: "fails",
      settle: (fetched: Deferred<unknown>) => fetched.reject({ code: "DOWNLOAD_FAILED", message: "connection refused" }),
      text: "connection refused",
      stage: "failed",
    },
  ])("an import that $outcome: the studio stays; the toast and the task tell the outcome", async ({ settle, text, stage }) => {
    const fetched = deferred();
    const shell = installFakeShell({
      "shell|launch_urls": () => [LINK],
      fetch_theme_manifest: () => fetched.promise,
      install_remote_theme: () => ({ id: "aurora", manifestPath: "/m", artworkPath: "/a" }),
    });
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    expect(countOf(shell, "fetch_theme_manifest")).toBe(1);
    // The library's own "本地上传" opens the studio with the file chooser.
    const headingActions = document.querySelector<HTMLElement>(".heading-actions")!;
    await user.click(within(headingActions).getByRole("button", { name: "本地上传" }));
    await typeName(user, "我的草稿");

    settle(fetched);
    await shell.settled();

    expect(studioKey()).toMatch(/^new-/);
    expect(nameField()).toHaveValue("我的草稿");
    expect(toast()).toBe(text);
    await user.click(railButton("导入记录"));
    expect(document.querySelector("article.download-task")).toHaveClass(stage);
  });
});

describe("an import that ends while the user works in the studio", () => {
  const SOURCE = "https://themes.example/t/aurora/manifest.json";
  const LINK = `veruriruraz://install/aurora?source=${encodeURIComponent(SOURCE)}`;
  const succeeds = (fetched: Deferred<unknown>) => fetched.resolve({ id: "aurora", name: "极光" });
  const fails = (fetched: Deferred<unknown>) => fetched.reject({ code: "DOWNLOAD_FAILED", message: "connection refused" });
  const typeDraft = (user: UserEvent) => typeName(user, "我的草稿");
  const choosePicture = async (user: UserEvent) => {
    const file = new File([Uint8Array.from(PNG)], "sky.png", { type: "image/png" });
    await user.upload(document.querySelector<HTMLInputElement>("input.hidden-file-input")!, file);
    await screen.findByText("替换图片");
  };

  it.each([
    { work: "a name typed before the link came", before: typeDraft, during: null, settle: succeeds, stage: "installed" },
    { work: "a name typed before the link came", before: typeDraft, during: null, settle: fails, stage: "failed" },
    { work: "a name typed while the import ran", before: null, during: typeDraft, settle: succeeds, stage: "installed" },
    { work: "a name typed while the import ran", before: null, during: typeDraft, settle: fails, stage: "failed" },
    { work: "a picture chosen before the link came", before: choosePicture, during: null, settle: succeeds, stage: "installed" },
  ])("$work: the studio stays when the import ends $stage; the toast and the task tell", async ({ before, during, settle, stage }) => {
    const fetched = deferred();
    const shell = installFakeShell({
      fetch_theme_manifest: () => fetched.promise,
      install_remote_theme: () => ({ id: "aurora", manifestPath: "/m", artworkPath: "/a" }),
    });
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    await user.click(railButton("本地上传"));
    await before?.(user);
    const key = studioKey();
    act(() => shell.emit(NEW_URL_EVENT, [LINK]));
    await shell.settled();
    expect(countOf(shell, "fetch_theme_manifest")).toBe(1);
    await during?.(user);
    const typed = (nameField() as HTMLInputElement).value;

    settle(fetched);
    await shell.settled();

    expect(studioKey()).toBe(key);
    expect(nameField()).toHaveValue(typed);
    expect(toast()).toBe(stage === "installed" ? "主题“极光”已导入。" : "connection refused");
    await user.click(railButton("导入记录"));
    expect(document.querySelector("article.download-task")).toHaveClass(stage);
  });

  it("from a studio without work, the import still shows its outcome's view", async () => {
    const fetched = deferred();
    const shell = installFakeShell({ fetch_theme_manifest: () => fetched.promise });
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    await user.click(railButton("本地上传"));
    act(() => shell.emit(NEW_URL_EVENT, [LINK]));
    await shell.settled();

    fails(fetched);
    await shell.settled();

    expect(studioKey()).toBe("no studio");
    expect(document.querySelector(".downloads-page")).not.toBeNull();
  });
});

describe("an accent typed while the studio's image is prepared", () => {
  it.each([
    {
      image: "a template's own image",
      open: (user: UserEvent) => user.click(screen.getByRole("button", { name: "定制星夜旅人模板" })),
    },
    {
      image: "a file chosen in the studio",
      open: async (user: UserEvent) => {
        await user.click(railButton("本地上传"));
        const file = new File([Uint8Array.from(PNG)], "sky.png", { type: "image/png" });
        await user.upload(screen.getByTestId("studio-file-input"), file);
      },
    },
  ])("$image: the accent stays, and the palette follows it on the new image", async ({ open }) => {
    const gate = deferred<void>();
    decoding.gate = gate.promise;
    const shell = installFakeShell();
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    await open(user);
    const hex = screen.getByRole("textbox", { name: "强调色十六进制值" });
    await user.clear(hex);
    await user.type(hex, "#aabbcc");

    gate.resolve();
    expect(await screen.findByText("替换图片")).toBeInTheDocument();
    expect(hex).toHaveValue("#aabbcc");
    const preview = screen.getByRole("region", { name: "Kestro 主题效果预览" });
    const expected = generatePalette("#aabbcc", SAMPLE);
    expect([preview.style.getPropertyValue("--preview-accent"), preview.style.getPropertyValue("--preview-surface")]).toEqual([
      expected.accent,
      expected.surface,
    ]);
  });
});

describe("an operation that ends while another runs", () => {
  it("leaves the page busy: a superseded customise does not enable the save of the newer studio", async () => {
    const first = summary("aurora", "极光");
    const second = summary("dusk", "黄昏");
    const firstRead = deferred();
    const save = deferred<SavedLocalTheme>();
    const shell = installFakeShell({
      list_installed_themes: () => [first, second],
      read_installed_theme_artwork: () => ({ mime: "image/png", bytes: PNG }),
      read_installed_theme_for_edit: ({ themeId }) => (themeId === first.id ? firstRead.promise : editableTheme(second)),
      save_local_theme: () => save.promise,
    });
    const user = userEvent.setup();
    render(<App />);
    await user.click(await screen.findByRole("button", { name: "定制极光主题" }));
    await user.click(screen.getByRole("button", { name: "定制黄昏主题" }));
    await shell.settled();
    expect(studioKey()).toMatch(/^edit-dusk-/);
    // A quick user saves whenever the button lets them.
    const trySave = async () => {
      const [button] = screen.getAllByRole("button", { name: /保存主题|处理中…/ });
      if (!(button as HTMLButtonElement).disabled) {
        await user.click(button!);
      }
      await shell.settled();
    };
    await trySave();
    firstRead.resolve(editableTheme(first));
    await shell.settled();
    await trySave();
    await trySave();

    expect(countOf(shell, "save_local_theme")).toBe(1);
    expect(screen.getAllByRole("button", { name: "处理中…" })[0]).toBeDisabled();
    save.resolve({ id: "local-0000000000d1", revision: 1, manifestPath: "m", artworkPath: "a" });
    await shell.settled();
    expect(screen.getByRole("button", { name: "保存主题" })).toBeEnabled();
  });
});

describe("an engine status answer older than the one shown", () => {
  it("is dropped: the engine stays installed after the install's own refresh", async () => {
    const startup = deferred();
    const shell = installFakeShell({
      engine_status: inTurn(
        () => startup.promise,
        () => INSTALLED,
      ),
      install_engine: () => ({ action: "install", success: true, confirmationRequired: false, message: "Nimbrel Skin 引擎安装完成。" }),
    });
    const user = userEvent.setup();
    render(<App />);
    await user.click(railButton("设置"));
    await user.click(screen.getByRole("button", { name: "安装引擎" }));
    await shell.settled();
    expect(screen.getByRole("button", { name: "重新安装引擎" })).toBeEnabled();

    startup.resolve(NOT_INSTALLED);
    await shell.settled();
    expect(screen.getByRole("button", { name: "重新安装引擎" })).toBeEnabled();
    expect(screen.getByText("引擎已安装，可以安全应用本地主题。")).toBeInTheDocument();
  });
});

describe("an earlier run of an import that a later run of the same task overtook", () => {
  const SOURCE = "https://themes.example/t/aurora/manifest.json";
  const LINK = `veruriruraz://install/aurora?source=${encodeURIComponent(SOURCE)}`;
  const LINK_ESCAPED = `veruriruraz://install/aur%6Fra?source=${encodeURIComponent(SOURCE)}`;
  const MANIFEST = { id: "aurora", name: "极光" } as ThemeManifest;

  it.each([
    ["fails", (first: Deferred<unknown>) => first.reject({ code: "DOWNLOAD_FAILED", message: "connection reset" })],
    ["succeeds", (first: Deferred<unknown>) => first.resolve(MANIFEST)],
  ])("%s late: the installed task, its toast and the library stay", async (_outcome, settle) => {
    const first = deferred();
    let installed = false;
    const shell = installFakeShell({
      "shell|launch_urls": () => [LINK],
      list_installed_themes: () => (installed ? [summary("aurora", "极光")] : []),
      read_installed_theme_artwork: () => ({ mime: "image/png", bytes: PNG }),
      fetch_theme_manifest: inTurn(
        () => first.promise,
        () => MANIFEST,
      ),
      install_remote_theme: () => {
        installed = true;
        return { id: "aurora", manifestPath: "/m", artworkPath: "/a" };
      },
    });
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    act(() => shell.emit(NEW_URL_EVENT, [LINK_ESCAPED]));
    await shell.settled();
    expect(toast()).toBe("主题“极光”已导入。");

    settle(first);
    await shell.settled();

    expect(toast()).toBe("主题“极光”已导入。");
    expect(document.querySelector(".library-page")).not.toBeNull();
    expect(countOf(shell, "install_remote_theme")).toBe(1);
    await user.click(railButton("导入记录"));
    const tasks = document.querySelectorAll("article.download-task");
    expect(tasks).toHaveLength(1);
    expect(tasks[0]).toHaveClass("installed");
  });
});

describe("a second link for the same task while the first run's install is out", () => {
  const SOURCE = "https://themes.example/t/aurora/manifest.json";
  const LINK = `veruriruraz://install/aurora?source=${encodeURIComponent(SOURCE)}`;
  const LINK_ESCAPED = `veruriruraz://install/aur%6Fra?source=${encodeURIComponent(SOURCE)}`;
  const MANIFEST = { id: "aurora", name: "极光" } as ThemeManifest;
  const INSTALLED_THEME = { id: "aurora", manifestPath: "/m", artworkPath: "/a" };

  it.each([
    { second: "the second download would succeed", fetch: () => MANIFEST },
    { second: "the second download would fail", fetch: () => reject({ code: "DOWNLOAD_FAILED", message: "connection reset" }) },
  ])("$second: one install, and the task ends installed", async ({ fetch }) => {
    const install = deferred<unknown>();
    let installed = false;
    const shell = installFakeShell({
      list_installed_themes: () => (installed ? [summary("aurora", "极光")] : []),
      read_installed_theme_artwork: () => ({ mime: "image/png", bytes: PNG }),
      fetch_theme_manifest: inTurn(() => MANIFEST, fetch),
      install_remote_theme: inTurn(
        () => install.promise,
        () => reject({ code: "INSTALL_COMMIT_FAILED", message: "the theme was installed meanwhile" }),
      ),
    });
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    act(() => shell.emit(NEW_URL_EVENT, [LINK]));
    await shell.settled();
    expect(countOf(shell, "install_remote_theme")).toBe(1);
    act(() => shell.emit(NEW_URL_EVENT, [LINK_ESCAPED]));
    await shell.settled();

    installed = true;
    install.resolve(INSTALLED_THEME);
    await shell.settled();

    expect(countOf(shell, "install_remote_theme")).toBe(1);
    expect(toast()).toBe("主题“极光”已导入。");
    expect(document.querySelector(".library-page")).not.toBeNull();
    await user.click(railButton("导入记录"));
    const tasks = document.querySelectorAll("article.download-task");
    expect(tasks).toHaveLength(1);
    expect(tasks[0]).toHaveClass("installed");
  });

  it("when the first install fails, the second link's run installs after it", async () => {
    const install = deferred<unknown>();
    const shell = installFakeShell({
      fetch_theme_manifest: () => MANIFEST,
      install_remote_theme: inTurn(
        () => install.promise,
        () => INSTALLED_THEME,
      ),
    });
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    act(() => shell.emit(NEW_URL_EVENT, [LINK]));
    await shell.settled();
    act(() => shell.emit(NEW_URL_EVENT, [LINK_ESCAPED]));
    await shell.settled();
    expect(countOf(shell, "install_remote_theme")).toBe(1);

    install.reject({ code: "DOWNLOAD_FAILED", message: "connection reset" });
    await shell.settled();

    expect(shell.names().filter((name) => name === "fetch_theme_manifest" || name === "install_remote_theme")).toEqual([
      "fetch_theme_manifest",
      "install_remote_theme",
      "fetch_theme_manifest",
      "install_remote_theme",
    ]);
    expect(toast()).toBe("主题“极光”已导入。");
    await user.click(railButton("导入记录"));
    const tasks = document.querySelectorAll("article.download-task");
    expect(tasks).toHaveLength(1);
    expect(tasks[0]).toHaveClass("installed");
  });
});

describe("an apply that runs once a save has answered", () => {
  // Two versions of one artwork, so that their card offers the versions dialog.
  const older = summary("dusk-1", "黄昏", "sha-dusk", 1);
  const newer = summary("dusk-2", "黄昏", "sha-dusk", 2);
  const SAVED: SavedLocalTheme = { id: "local-0000000000f1", revision: 1, manifestPath: "m", artworkPath: "a" };

  it.each([
    {
      from: "a template's apply",
      start: async (user: UserEvent) => {
        const card = within(screen.getByRole("heading", { name: "暮光书房" }).closest("article")!);
        await user.click(card.getByRole("button", { name: "应用" }));
      },
    },
    {
      from: "the studio's one-click apply",
      start: async (user: UserEvent) => {
        await user.click(screen.getByRole("button", { name: "定制星夜旅人模板" }));
        await user.click(await screen.findByRole("button", { name: "一键应用" }));
        await user.click(railButton("我的主题"));
      },
    },
  ])("$from leaves a versions dialog opened since open", async ({ start }) => {
    const save = deferred<SavedLocalTheme>();
    const shell = installFakeShell({
      engine_status: () => INSTALLED,
      list_installed_themes: () => [older, newer],
      read_installed_theme_artwork: () => ({ mime: "image/png", bytes: PNG }),
      save_local_theme: () => save.promise,
      apply_installed_theme: () => applied("星夜旅人"),
    });
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    await start(user);
    await shell.settled();
    await user.click(screen.getByRole("button", { name: "2 个版本" }));

    save.resolve(SAVED);
    await shell.settled();

    expect(shell.calls.filter((call) => call.cmd === "apply_installed_theme").map((call) => call.args)).toEqual([
      { themeId: SAVED.id, restartConfirmed: false },
    ]);
    expect(screen.getByRole("dialog", { name: "黄昏的版本" })).toBeInTheDocument();
  });
});

describe("leaving for another view or a dialog while a customise reads", () => {
  const theme = summary("aurora", "极光");
  // Two versions of one artwork, so that their card offers the versions dialog.
  const older = summary("dusk-1", "黄昏", "sha-dusk", 1);
  const newer = summary("dusk-2", "黄昏", "sha-dusk", 2);

  it.each([
    {
      to: "the settings",
      go: (user: UserEvent) => user.click(railButton("设置")),
      shown: () => expect(document.querySelector(".settings-page")).not.toBeNull(),
    },
    {
      to: "the import history",
      go: (user: UserEvent) => user.click(railButton("导入记录")),
      shown: () => expect(document.querySelector(".downloads-page")).not.toBeNull(),
    },
    {
      to: "another family's versions dialog",
      go: (user: UserEvent) => user.click(screen.getByRole("button", { name: "2 个版本" })),
      shown: () => {
        const dialog = screen.getByRole("dialog", { name: "黄昏的版本" });
        for (const button of within(dialog).getAllByRole("button", { name: /^(定制|应用)$/ })) {
          expect(button).toBeEnabled();
        }
      },
    },
  ])("supersedes it when the user goes to $to", async ({ go, shown }) => {
    const read = deferred();
    const shell = installFakeShell({
      engine_status: () => INSTALLED,
      list_installed_themes: () => [theme, older, newer],
      read_installed_theme_artwork: () => ({ mime: "image/png", bytes: PNG }),
      read_installed_theme_for_edit: () => read.promise,
    });
    const user = userEvent.setup();
    render(<App />);
    await user.click(await screen.findByRole("button", { name: "定制极光主题" }));
    await go(user);

    read.resolve(editableTheme(theme));
    await shell.settled();

    expect(studioKey()).toBe("no studio");
    shown();
    expect(toast()).toBeNull();
  });
});

describe("a dropped customise answer and the toast of a newer read", () => {
  it.each([
    { clicks: "a double click on one cover", themes: [summary("aurora", "我的主题")], covers: [0, 0] },
    {
      clicks: "clicks on two themes of the same name",
      themes: [summary("aurora", "我的主题", "sha-a", 2), summary("dusk", "我的主题", "sha-b", 1)],
      covers: [0, 1],
    },
  ])("$clicks: the newer read's toast stays while it runs", async ({ themes, covers }) => {
    const reads = [deferred(), deferred()];
    const shell = installFakeShell({
      list_installed_themes: () => themes,
      read_installed_theme_artwork: () => ({ mime: "image/png", bytes: PNG }),
      read_installed_theme_for_edit: inTurn(
        () => reads[0]!.promise,
        () => reads[1]!.promise,
      ),
    });
    const user = userEvent.setup();
    render(<App />);
    await screen.findAllByRole("button", { name: "定制我的主题主题" });
    for (const index of covers) {
      await user.click(screen.getAllByRole("button", { name: "定制我的主题主题" })[index]!);
    }
    reads[0]!.resolve(editableTheme(themes[covers[0]!]!));
    await shell.settled();
    expect(studioKey()).toBe("no studio");
    expect(toast()).toBe("正在读取“我的主题”…");

    reads[1]!.resolve(editableTheme(themes[covers[1]!]!));
    await shell.settled();
    expect(studioKey()).toMatch(new RegExp(`^edit-${themes[covers[1]!]!.id}-`));
    expect(toast()).toBe("Web 主题已载入，保存时会创建本地副本。");
  });
});

describe("list reloads that overlap", () => {
  it("the list asked for last stays when an older one answers after it", async () => {
    const older = deferred();
    const shell = installFakeShell({ read_installed_theme_artwork: () => ({ mime: "image/png", bytes: PNG }) });
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    shell.respond("list_installed_themes", () => older.promise);
    await user.click(screen.getByRole("button", { name: "刷新我的主题" }));
    shell.respond("list_installed_themes", () => [summary("dusk", "黄昏")]);
    await user.click(screen.getByRole("button", { name: "刷新我的主题" }));
    await shell.settled();
    expect(screen.getByRole("button", { name: "定制黄昏主题" })).toBeInTheDocument();

    older.resolve([summary("aurora", "极光")]);
    await shell.settled();
    expect(screen.getByRole("button", { name: "定制黄昏主题" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "定制极光主题" })).toBeNull();
  });

  const SOURCE = "https://themes.example/t/aurora/manifest.json";
  const LINK = `veruriruraz://install/aurora?source=${encodeURIComponent(SOURCE)}`;

  it.each([
    {
      by: "an import",
      added: summary("aurora", "极光"),
      end: async (shell: FakeShell) => {
        act(() => shell.emit(NEW_URL_EVENT, [LINK]));
        await shell.settled();
      },
      text: "主题“极光”已导入。",
    },
    {
      by: "a template's apply",
      added: summary("local-0000000000f1", "暮光书房"),
      end: async (_shell: FakeShell, user: UserEvent) => {
        const card = within(screen.getByRole("heading", { name: "暮光书房" }).closest("article")!);
        await user.click(card.getByRole("button", { name: "应用" }));
      },
      text: "已应用主题：暮光书房",
    },
  ])("a refresh that answers after $by has shown its theme leaves the new card", async ({ added, end, text }) => {
    const refresh = deferred();
    let stored = false;
    const shell = installFakeShell({
      engine_status: () => INSTALLED,
      read_installed_theme_artwork: () => ({ mime: "image/png", bytes: PNG }),
      fetch_theme_manifest: () => ({ id: "aurora", name: "极光" }),
      install_remote_theme: () => {
        stored = true;
        return { id: "aurora", manifestPath: "/m", artworkPath: "/a" };
      },
      save_local_theme: () => {
        stored = true;
        return { id: added.id, revision: 1, manifestPath: "m", artworkPath: "a" };
      },
      apply_installed_theme: () => applied("暮光书房"),
    });
    const user = userEvent.setup();
    render(<App />);
    await shell.settled();
    shell.respond("list_installed_themes", () => refresh.promise);
    await user.click(screen.getByRole("button", { name: "刷新我的主题" }));
    shell.respond("list_installed_themes", () => (stored ? [added] : []));
    await end(shell, user);
    await shell.settled();
    const card = () => document.querySelector(`article[data-theme-id="${added.id}"]`);
    expect(card()).toHaveClass("highlighted");
    expect(toast()).toBe(text);

    refresh.resolve([]);
    await shell.settled();
    expect(card()).toHaveClass("highlighted");
    expect(toast()).toBe(text);
  });
});
