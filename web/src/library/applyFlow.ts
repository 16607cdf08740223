// Applying a stored theme: the engine call, the restart confirmation it may ask for, and the outcome's toast.
import type { EngineOperation } from "../bridge/records";
import { errorText } from "../lib/errorText";

export const APPLY_CANCELLED_TEXT = "已取消应用主题。";

/** The restart dialog's content. */
export interface PendingApplyConfirmation {
  themeId: string;
  message: string;
  cancelMessage: string;
}

export interface ApplyHost {
  closeVersionsDialog(): void;
  setBusy(on: boolean): void;
  showToast(text: string): void;
  setPendingConfirmation(pending: PendingApplyConfirmation): void;
  /** The status refresh; it reports its own failure in the toast. */
  refreshStatus(): Promise<void>;
  applyInstalledTheme(themeId: string, restartConfirmed: boolean): Promise<EngineOperation>;
}

export async function runApply(host: ApplyHost, themeId: string, restartConfirmed = false): Promise<void> {
  host.closeVersionsDialog();
  host.setBusy(true);
  host.showToast("");
  try {
    const answer = await host.applyInstalledTheme(themeId, restartConfirmed);
    if (answer.confirmationRequired) {
      host.setPendingConfirmation({ themeId, message: answer.message, cancelMessage: APPLY_CANCELLED_TEXT });
      return;
    }
    host.showToast(answer.message);
    await host.refreshStatus();
  } catch (rejection) {
    host.showToast(errorText(rejection));
  } finally {
    host.setBusy(false);
  }
}
