// Applying a stored theme: the engine call, the restart confirmation it may ask for, and the outcome's toast.
import type { AppHost } from "../host/appHost";
import { runBusy } from "../host/runBusy";

export const APPLY_CANCELLED_TEXT = "已取消应用主题。";

export type ApplyHost = Pick<
  AppHost,
  "closeVersionsDialog" | "holdBusy" | "showToast" | "setPendingConfirmation" | "refreshStatus" | "applyInstalledTheme"
>;

export async function runApply(host: ApplyHost, themeId: string, restartConfirmed = false): Promise<void> {
  host.closeVersionsDialog();
  await runBusy(host, { opening: "" }, async () => {
    const answer = await host.applyInstalledTheme(themeId, restartConfirmed);
    if (answer.confirmationRequired) {
      host.setPendingConfirmation({ themeId, message: answer.message, cancelMessage: APPLY_CANCELLED_TEXT });
      return;
    }
    host.showToast(answer.message);
    await host.refreshStatus();
  });
}
