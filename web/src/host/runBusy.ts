// What every operation the user starts has in common: the page is busy while it runs; a failure goes to the toast.
import { failureText } from "../lib/errorText";
import type { AppHost } from "./appHost";

export interface BusyOptions {
  /** The operation's label, which names it in the text of a failure that has none of its own. */
  operation: string;
  /** Shown in the toast as the operation starts; "" takes an earlier message away. */
  opening?: string;
  /**
   * Runs with the failure's text before the toast would show it; answers false when the failure
   * is no longer the user's to see, which keeps it out of the toast.
   */
  onFailure?(text: string): boolean;
}

/** Runs `work` with the page busy; resolves with its value, or with undefined once its failure has been handled. */
export async function runBusy<T>(
  host: Pick<AppHost, "holdBusy" | "showToast">,
  options: BusyOptions,
  work: () => T | Promise<T>,
): Promise<T | undefined> {
  const release = host.holdBusy();
  if (options.opening !== undefined) {
    host.showToast(options.opening);
  }
  try {
    return await work();
  } catch (failure) {
    const text = failureText(failure, options.operation);
    if (options.onFailure?.(text) ?? true) {
      host.showToast(text);
    }
    return undefined;
  } finally {
    release();
  }
}
