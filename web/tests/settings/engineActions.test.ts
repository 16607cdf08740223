import { afterEach, describe, expect, it } from "vitest";
import type { EngineOperation } from "../../src/bridge/records";
import { runInstallEngine, runRestoreOfficialAppearance } from "../../src/settings/engineActions";
import { deferred } from "../support/deferred";
import { fakeHost } from "../support/fakeHost";
import { INSTALLED, installFakeShell, NOT_INSTALLED, reject, removeFakeShell, type Responder } from "../support/fakeShell";

afterEach(removeFakeShell);

function operation(action: EngineOperation["action"], confirmationRequired: boolean, message: string): EngineOperation {
  return { action, success: !confirmationRequired, confirmationRequired, message };
}

/** The settings inside the shell, with a toast from earlier on that the operation takes away. */
function settings(responders: Record<string, Responder>, options: { confirm?: boolean } = {}) {
  const shell = installFakeShell({ engine_status: () => INSTALLED, ...responders });
  const page = fakeHost({ view: "settings", ...options });
  page.host.showToast("已取消应用主题。");
  return { shell, ...page };
}

describe("install engine", () => {
  it.each([
    ["success", operation("install", false, "Nimbrel Skin 引擎安装完成。")],
    ["the host must be closed first", operation("install", true, "请先保存工作并关闭 Kestro，然后再次点击安装。")],
  ])("%s: shows the answer and the refreshed status", async (_case, answer) => {
    const page = settings({ install_engine: () => answer });
    await runInstallEngine(page.host);
    expect(page.shell.names()).toEqual(["install_engine", "engine_status"]);
    expect(page.toast()).toBe(answer.message);
    expect(page.page.status).toEqual(INSTALLED);
    expect(page.busy()).toBe(false);
  });

  it("empties the toast and keeps the page busy while it runs", async () => {
    const install = deferred();
    const page = settings({ install_engine: () => install.promise });
    const installing = runInstallEngine(page.host);
    expect(page.toast()).toBeNull();
    expect(page.busy()).toBe(true);
    install.resolve(operation("install", false, "Nimbrel Skin 引擎安装完成。"));
    await installing;
    expect(page.busy()).toBe(false);
  });

  it("lets a failed refresh replace the message", async () => {
    const page = settings({
      install_engine: () => operation("install", false, "Nimbrel Skin 引擎安装完成。"),
      engine_status: () => reject({ code: "ENGINE_OPERATION_FAILED", message: "status script failed" }),
    });
    await runInstallEngine(page.host);
    expect(page.toast()).toBe("status script failed");
    expect(page.page.status).toBeNull();
    expect(page.busy()).toBe(false);
  });

  it("shows the failure's message and does not refresh", async () => {
    const page = settings({
      install_engine: () => reject({ code: "ENGINE_OPERATION_FAILED", message: "install script exited with status 2" }),
    });
    await runInstallEngine(page.host);
    expect(page.shell.names()).toEqual(["install_engine"]);
    expect(page.toast()).toBe("install script exited with status 2");
    expect(page.busy()).toBe(false);
  });
});

describe("restore official appearance", () => {
  const question = operation("restore", true, "恢复官方外观需要重启 Kestro，是否继续？");
  const restored = operation("restore", false, "已恢复官方外观。");

  it("restores at once while the host is closed", async () => {
    const page = settings({ restore_official_appearance: () => restored, engine_status: () => NOT_INSTALLED });
    await runRestoreOfficialAppearance(page.host);
    expect(page.shell.calls).toEqual([
      { cmd: "restore_official_appearance", args: { restartConfirmed: false } },
      { cmd: "engine_status", args: {} },
    ]);
    expect(page.confirm).not.toHaveBeenCalled();
    expect(page.toast()).toBe("已恢复官方外观。");
    expect(page.page.status).toEqual(NOT_INSTALLED);
    expect(page.busy()).toBe(false);
  });

  it("asks first and, when declined, invokes nothing more and shows nothing", async () => {
    const page = settings({ restore_official_appearance: () => question }, { confirm: false });
    await runRestoreOfficialAppearance(page.host);
    expect(page.confirm).toHaveBeenCalledWith(question.message);
    expect(page.shell.names()).toEqual(["restore_official_appearance"]);
    expect(page.toast()).toBeNull();
    expect(page.busy()).toBe(false);
  });

  it("asks first and, when accepted, restores with the restart confirmed", async () => {
    const page = settings(
      { restore_official_appearance: (args) => (args.restartConfirmed === true ? restored : question) },
      { confirm: true },
    );
    await runRestoreOfficialAppearance(page.host);
    expect(page.confirm).toHaveBeenCalledWith(question.message);
    expect(page.shell.calls).toEqual([
      { cmd: "restore_official_appearance", args: { restartConfirmed: false } },
      { cmd: "restore_official_appearance", args: { restartConfirmed: true } },
      { cmd: "engine_status", args: {} },
    ]);
    expect(page.toast()).toBe("已恢复官方外观。");
    expect(page.busy()).toBe(false);
  });

  it("shows the confirmed call's failure and does not refresh", async () => {
    const page = settings(
      {
        restore_official_appearance: (args) =>
          args.restartConfirmed === true
            ? reject("invalid args `restartConfirmed` for command `restore_official_appearance`: boom")
            : question,
      },
      { confirm: true },
    );
    await runRestoreOfficialAppearance(page.host);
    expect(page.shell.names()).not.toContain("engine_status");
    expect(page.toast()).toBe("invalid args `restartConfirmed` for command `restore_official_appearance`: boom");
    expect(page.busy()).toBe(false);
  });
});
