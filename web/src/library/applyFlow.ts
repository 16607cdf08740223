// Applying a stored theme: the engine call, the restart confirmation it may ask for, and the outcome's toast.
import type { AppHost } from "../host/appHost";
import type { Ticket } from "../host/latest";
import { runBusy } from "../host/runBusy";

export const APPLY_CANCELLED_TEXT = "已取消应用主题。";

export type ApplyHost = Pick<
  AppHost,
  "closeVersionsDialog" | "holdBusy" | "showToast" | "setPendingConfirmation" | "refreshStatus" | "applyInstalledTheme"
>;

/**
 * Applies the theme. `request`, when the user asked for the apply before an answer that it waited
 * for (a save), is the view request begun then: the apply closes only a versions dialog that was
 * open at that moment.
 */
export async function runApply(
  host: ApplyHost,
  themeId: string,
  restartConfirmed = false,
  request?: Ticket,
): Promise<void> {
  host.closeVersionsDialog(request);
  await runBusy(host, { operation: "应用", opening: "" }, async () => {
    const answer = await host.applyInstalledTheme(themeId, restartConfirmed);
    if (answer.confirmationRequired) {
      host.setPendingConfirmation({ themeId, message: answer.message, cancelMessage: APPLY_CANCELLED_TEXT });
      return;
    }
    host.showToast(answer.message);
    await host.refreshStatus();
  });
}
