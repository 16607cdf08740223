import { afterEach, describe, expect, it, vi } from "vitest";
import type { EngineOperation } from "../../src/bridge/records";
import { installEngine, restoreOfficialAppearance } from "../../src/bridge/shell";
import { runInstallEngine, runRestoreOfficialAppearance, type EngineActionHost } from "../../src/settings/engineActions";
import { installFakeShell, reject, removeFakeShell } from "../support/fakeShell";

afterEach(removeFakeShell);

/** A host that writes every effect into one log, so the order shows; the fake shell answers its calls. */
function recordingHost(options: { confirm?: boolean; refreshFails?: string } = {}) {
  const log: string[] = [];
  const host: EngineActionHost = {
    setBusy: (on) => log.push(`busy ${on}`),
    showToast: (text) => log.push(`toast ${text}`),
    refreshStatus: async () => {
      log.push("refresh");
      if (options.refreshFails !== undefined) {
        log.push(`toast ${options.refreshFails}`);
      }
    },
    confirm: vi.fn((message: string) => {
      log.push(`confirm ${message}`);
      return options.confirm ?? false;
    }),
    installEngine,
    restoreOfficialAppearance,
  };
  return { log, host };
}

function operation(action: EngineOperation["action"], confirmationRequired: boolean, message: string): EngineOperation {
  return { action, success: !confirmationRequired, confirmationRequired, message };
}

describe("install engine", () => {
  it.each([
    ["success", operation("install", false, "Nimbrel Skin 引擎安装完成。")],
    ["the host must be closed first", operation("install", true, "请先保存工作并关闭 Kestro，然后再次点击安装。")],
  ])("%s: shows the answer, then refreshes the status", async (_case, answer) => {
    const fake = installFakeShell({ install_engine: () => answer });
    const { log, host } = recordingHost();
    await runInstallEngine(host);
    expect(fake.names()).toEqual(["install_engine"]);
    expect(log).toEqual(["busy true", "toast ", `toast ${answer.message}`, "refresh", "busy false"]);
  });

  it("lets a failed refresh replace the message", async () => {
    installFakeShell({ install_engine: () => operation("install", false, "Nimbrel Skin 引擎安装完成。") });
    const { log, host } = recordingHost({ refreshFails: "status script failed" });
    await runInstallEngine(host);
    expect(log.slice(-3)).toEqual(["refresh", "toast status script failed", "busy false"]);
  });

  it("shows the failure's message and does not refresh", async () => {
    installFakeShell({ install_engine: () => reject({ code: "ENGINE_OPERATION_FAILED", message: "install script exited with status 2" }) });
    const { log, host } = recordingHost();
    await runInstallEngine(host);
    expect(log).toEqual(["busy true", "toast ", "toast install script exited with status 2", "busy false"]);
  });
});

describe("restore official appearance", () => {
  const question = operation("restore", true, "恢复官方外观需要重启 Kestro，是否继续？");
  const restored = operation("restore", false, "已恢复官方外观。");

  it("restores at once while the host is closed", async () => {
    const fake = installFakeShell({ restore_official_appearance: () => restored });
    const { log, host } = recordingHost();
    await runRestoreOfficialAppearance(host);
    expect(fake.calls).toEqual([{ cmd: "restore_official_appearance", args: { restartConfirmed: false } }]);
    expect(log).toEqual(["busy true", "toast ", "toast 已恢复官方外观。", "refresh", "busy false"]);
    expect(host.confirm).not.toHaveBeenCalled();
  });

  it("asks first and, when declined, invokes nothing more and shows nothing", async () => {
    const fake = installFakeShell({ restore_official_appearance: () => question });
    const { log, host } = recordingHost({ confirm: false });
    await runRestoreOfficialAppearance(host);
    expect(fake.names()).toEqual(["restore_official_appearance"]);
    expect(log).toEqual(["busy true", "toast ", `confirm ${question.message}`, "busy false"]);
  });

  it("asks first and, when accepted, restores with the restart confirmed", async () => {
    const fake = installFakeShell({
      restore_official_appearance: (args) => (args.restartConfirmed === true ? restored : question),
    });
    const { log, host } = recordingHost({ confirm: true });
    await runRestoreOfficialAppearance(host);
    expect(fake.calls.map((call) => call.args)).toEqual([{ restartConfirmed: false }, { restartConfirmed: true }]);
    expect(log).toEqual(["busy true", "toast ", `confirm ${question.message}`, "toast 已恢复官方外观。", "refresh", "busy false"]);
  });

  it("shows the confirmed call's failure and does not refresh", async () => {
    installFakeShell({
      restore_official_appearance: (args) =>
        args.restartConfirmed === true ? reject("invalid args `restartConfirmed` for command `restore_official_appearance`: boom") : question,
    });
    const { log, host } = recordingHost({ confirm: true });
    await runRestoreOfficialAppearance(host);
    expect(log.slice(-2)).toEqual([
      "toast invalid args `restartConfirmed` for command `restore_official_appearance`: boom",
      "busy false",
    ]);
    expect(log).not.toContain("refresh");
  });
});
