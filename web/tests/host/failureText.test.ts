// A failure whose own text is empty (an engine script that wrote nothing) still shows a text: the
// operation that failed and the failure's code.
import { afterEach, describe, expect, it } from "vitest";
import { runImport } from "../../src/import/importFlow";
import { runApply } from "../../src/library/applyFlow";
import { runInstallEngine, runRestoreOfficialAppearance } from "../../src/settings/engineActions";
import { fakeHost, type FakeHost } from "../support/fakeHost";
import { INSTALLED, installFakeShell, reject, removeFakeShell } from "../support/fakeShell";

afterEach(removeFakeShell);

const silent = (code: string) => () => reject({ code, message: "" });

describe("a failure without a text of its own", () => {
  it.each([
    {
      operation: "an apply",
      command: "apply_installed_theme",
      run: (page: FakeHost) => runApply(page.host, "aurora"),
      text: "应用失败（ENGINE_OPERATION_FAILED）。",
    },
    {
      operation: "an engine install",
      command: "install_engine",
      run: (page: FakeHost) => runInstallEngine(page.host),
      text: "安装引擎失败（ENGINE_OPERATION_FAILED）。",
    },
    {
      operation: "a restore",
      command: "restore_official_appearance",
      run: (page: FakeHost) => runRestoreOfficialAppearance(page.host),
      text: "恢复官方外观失败（ENGINE_OPERATION_FAILED）。",
    },
    {
      operation: "a status refresh",
      command: "engine_status",
      run: (page: FakeHost) => page.host.refreshStatus(),
      text: "读取引擎状态失败（ENGINE_OPERATION_FAILED）。",
    },
    {
      operation: "a list reload",
      command: "list_installed_themes",
      run: (page: FakeHost) => page.host.reloadList(),
      text: "刷新我的主题失败（LIST_THEMES_FAILED）。",
      code: "LIST_THEMES_FAILED",
    },
    {
      operation: "an import",
      command: "fetch_theme_manifest",
      run: (page: FakeHost) => runImport(page.host, "aurora", "https://themes.example/a.json"),
      text: "导入失败（DOWNLOAD_FAILED）。",
      code: "DOWNLOAD_FAILED",
    },
  ])("$operation names itself and the code", async ({ command, run, text, code }) => {
    installFakeShell({ engine_status: () => INSTALLED, [command]: silent(code ?? "ENGINE_OPERATION_FAILED") });
    const page = fakeHost();
    await run(page);
    expect(page.toast()).toBe(text);
    expect(page.busy()).toBe(false);
  });

  it("an import's task keeps the same text, and a rejection without a code names the operation alone", async () => {
    installFakeShell({ fetch_theme_manifest: () => reject("") });
    const page = fakeHost();
    await runImport(page.host, "aurora", "https://themes.example/a.json");
    expect(page.page.tasks.map((task) => [task.stage, task.message])).toEqual([["failed", "导入失败。"]]);
    expect(page.toast()).toBe("导入失败。");
  });
});
