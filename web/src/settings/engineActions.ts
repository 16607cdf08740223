// The settings' engine operations: install the engine and restore the host's official appearance.
import { installEngine, restoreOfficialAppearance } from "../bridge/shell";
import { errorText } from "../lib/errorText";

/** What an engine operation needs of the root component and the web view. */
export interface EngineActionHost {
  setBusy(on: boolean): void;
  showToast(text: string): void;
  /** The status refresh; it reports its own failure in the toast. */
  refreshStatus(): Promise<void>;
  /** The web view's own confirmation dialog. */
  confirm(message: string): boolean;
}

export async function runInstallEngine(host: EngineActionHost): Promise<void> {
  host.setBusy(true);
  host.showToast("");
  try {
    // An answer that asks to close the host first is shown like a success.
    const answer = await installEngine();
    host.showToast(answer.message);
    await host.refreshStatus();
  } catch (rejection) {
    host.showToast(errorText(rejection));
  } finally {
    host.setBusy(false);
  }
}

export async function runRestoreOfficialAppearance(host: EngineActionHost): Promise<void> {
  host.setBusy(true);
  host.showToast("");
  try {
    let answer = await restoreOfficialAppearance(false);
    if (answer.confirmationRequired) {
      if (!host.confirm(answer.message)) {
        return;
      }
      answer = await restoreOfficialAppearance(true);
    }
    host.showToast(answer.message);
    await host.refreshStatus();
  } catch (rejection) {
    host.showToast(errorText(rejection));
  } finally {
    host.setBusy(false);
  }
}
