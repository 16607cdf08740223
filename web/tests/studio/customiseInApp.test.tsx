// Customising a stored theme from the library while other ways into the studio overlap it: the
// studio always ends on what the user asked for last.
import { screen, render, within } from "@testing-library/react";
import userEvent, { type UserEvent } from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../../src/App";
import type { EditableInstalledTheme, InstalledThemeSummary, LocalThemeDraft } from "../../src/bridge/records";
import { defaultDraft } from "../../src/studio/draft";
import { deferred, type Deferred } from "../support/deferred";
import { installFakeShell, removeFakeShell, type FakeShell } from "../support/fakeShell";
import { editableTheme, PNG } from "../support/themes";

beforeEach(() => {
  URL.createObjectURL = vi.fn(() => "blob:x");
  URL.revokeObjectURL = vi.fn();
});

afterEach(() => {
  removeFakeShell();
});

function summary(id: string, name: string, source: "web" | "local"): InstalledThemeSummary {
  return { id, name, appearance: "dark", artworkSha256: `sha-${id}`, source, revision: 1, modifiedAt: 0 };
}

// The first theme is local and the second a web theme, so that their "loaded" toasts differ.
const FIRST = summary("local-0000000000a1", "自制暮光", "local");
const SECOND = summary("aurora", "极光", "web");
const FIRST_DRAFT: LocalThemeDraft = { ...defaultDraft(), id: FIRST.id, revision: 1, name: FIRST.name };
const FIRST_LOADED = "本地主题已载入，保存会更新同一个主题。";
const SECOND_LOADED = "Web 主题已载入，保存时会创建本地副本。";

function editable(theme: InstalledThemeSummary): EditableInstalledTheme {
  return editableTheme(theme, { localDraft: theme === FIRST ? FIRST_DRAFT : null });
}

interface Library {
  shell: FakeShell;
  user: UserEvent;
  /** The read of the first theme, answered only when the test says so. */
  firstRead: Deferred<unknown>;
}

/** The library with both themes; reads of the second theme answer with `secondRead`. */
async function openLibrary(secondRead: () => unknown = () => editable(SECOND)): Promise<Library> {
  const firstRead = deferred();
  const shell = installFakeShell({
    list_installed_themes: () => [FIRST, SECOND],
    read_installed_theme_artwork: () => ({ mime: "image/png", bytes: PNG }),
    read_installed_theme_for_edit: ({ themeId }) => (themeId === FIRST.id ? firstRead.promise : secondRead()),
  });
  const user = userEvent.setup();
  render(<App />);
  await screen.findByRole("button", { name: `定制${SECOND.name}主题` });
  return { shell, user, firstRead };
}

const studioKey = () => document.querySelector(".theme-studio")?.getAttribute("data-studio-key") ?? null;
const nameField = () => screen.getByRole("textbox", { name: /主题名称/ });
const toast = () => screen.queryByRole("status")?.querySelector(".toast-text")?.textContent ?? null;

describe("a customise answer that a newer way into the studio superseded", () => {
  it.each([
    {
      newer: "a customise of another theme",
      open: async ({ user }: Library) => user.click(screen.getByRole("button", { name: `定制${SECOND.name}主题` })),
      key: /^edit-aurora-/,
      toast: SECOND_LOADED,
    },
    {
      newer: "a new theme from the rail",
      open: async ({ user }: Library) =>
        user.click(within(document.querySelector<HTMLElement>(".icon-rail")!).getByRole("button", { name: "本地上传" })),
      key: /^new-/,
      toast: null,
    },
    {
      newer: "an uploaded image",
      open: async ({ user }: Library) =>
        user.upload(
          document.querySelector<HTMLInputElement>("input.hidden-file-input")!,
          new File([Uint8Array.from(PNG)], "sky.png", { type: "image/png" }),
        ),
      key: /^upload-\d+-sky\.png-4$/,
      toast: null,
    },
    {
      newer: "a template",
      open: async ({ user }: Library) => user.click(screen.getByRole("button", { name: "定制星夜旅人模板" })),
      key: /^template-/,
      toast: "本地模板已载入，保存后会出现在“我的主题”。",
    },
  ])("is dropped after $newer: the studio and what was typed stay", async ({ open, key, toast: expected }) => {
    const library = await openLibrary();
    await library.user.click(screen.getByRole("button", { name: `定制${FIRST.name}主题` }));
    await open(library);
    await library.shell.settled();
    expect(studioKey()).toMatch(key);
    await library.user.clear(nameField());
    await library.user.type(nameField(), "我的新主题");

    library.firstRead.resolve(editable(FIRST));
    await library.shell.settled();

    expect(studioKey()).toMatch(key);
    expect(nameField()).toHaveValue("我的新主题");
    // Neither its "loaded" toast nor its "reading" one stays: only what the newer way showed.
    expect(toast()).not.toBe(FIRST_LOADED);
    expect(toast()).toBe(expected);
    // The busy flag ended with both operations.
    expect(screen.getByRole("button", { name: "保存主题" })).toBeInTheDocument();
  });

  it("is dropped when it comes before the newer customise's answer, which then opens the studio", async () => {
    const secondRead = deferred();
    const library = await openLibrary(() => secondRead.promise);
    await library.user.click(screen.getByRole("button", { name: `定制${FIRST.name}主题` }));
    await library.user.click(screen.getByRole("button", { name: `定制${SECOND.name}主题` }));

    library.firstRead.resolve(editable(FIRST));
    await library.shell.settled();
    expect(studioKey()).toBeNull();
    expect(toast()).toBe(`正在读取“${SECOND.name}”…`);

    secondRead.resolve(editable(SECOND));
    await library.shell.settled();
    expect(studioKey()).toMatch(/^edit-aurora-/);
    expect(nameField()).toHaveValue(SECOND.name);
    expect(toast()).toBe(SECOND_LOADED);
  });

  it("still reports its failure, and leaves the newer studio as it is", async () => {
    const library = await openLibrary();
    await library.user.click(screen.getByRole("button", { name: `定制${FIRST.name}主题` }));
    await library.user.click(screen.getByRole("button", { name: `定制${SECOND.name}主题` }));
    await library.shell.settled();

    library.firstRead.reject({ code: "READ_THEME_FAILED", message: "theme directory vanished" });
    await library.shell.settled();
    expect(studioKey()).toMatch(/^edit-aurora-/);
    expect(toast()).toBe("theme directory vanished");
  });

  it("is dropped after a newer customise that failed: the library stays with that failure", async () => {
    const library = await openLibrary(() => Promise.reject({ code: "READ_THEME_FAILED", message: "aurora is gone" }));
    await library.user.click(screen.getByRole("button", { name: `定制${FIRST.name}主题` }));
    await library.user.click(screen.getByRole("button", { name: `定制${SECOND.name}主题` }));
    await library.shell.settled();
    expect(toast()).toBe("aurora is gone");

    library.firstRead.resolve(editable(FIRST));
    await library.shell.settled();
    expect(studioKey()).toBeNull();
    expect(toast()).toBe("aurora is gone");
  });
});
