// The settings' engine operations: install the engine and restore the host's official appearance.
import type { AppHost } from "../host/appHost";
import { runBusy } from "../host/runBusy";

export type EngineActionHost = Pick<
  AppHost,
  "holdBusy" | "showToast" | "refreshStatus" | "confirm" | "installEngine" | "restoreOfficialAppearance"
>;

export async function runInstallEngine(host: EngineActionHost): Promise<void> {
  await runBusy(host, { operation: "安装引擎", opening: "" }, async () => {
    // An answer that asks to close the host first is shown like a success.
    const answer = await host.installEngine();
    host.showToast(answer.message);
    await host.refreshStatus();
  });
}

export async function runRestoreOfficialAppearance(host: EngineActionHost): Promise<void> {
  await runBusy(host, { operation: "恢复官方外观", opening: "" }, async () => {
    let answer = await host.restoreOfficialAppearance(false);
    if (answer.confirmationRequired) {
      if (!host.confirm(answer.message)) {
        return;
      }
      answer = await host.restoreOfficialAppearance(true);
    }
    host.showToast(answer.message);
    await host.refreshStatus();
  });
}
