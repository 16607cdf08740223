// What every operation the user starts has in common: the page is busy while it runs; a failure goes to the toast.
import { errorText } from "../lib/errorText";
import type { AppHost } from "./appHost";

export interface BusyOptions {
  /** Shown in the toast as the operation starts; "" takes an earlier message away. */
  opening?: string;
  /** Runs with the failure's text just before the toast shows it. */
  onFailure?(text: string): void;
}

/** Runs `work` with the page busy; resolves with its value, or with undefined once its failure has been shown. */
export async function runBusy<T>(
  host: Pick<AppHost, "setBusy" | "showToast">,
  options: BusyOptions,
  work: () => T | Promise<T>,
): Promise<T | undefined> {
  host.setBusy(true);
  if (options.opening !== undefined) {
    host.showToast(options.opening);
  }
  try {
    return await work();
  } catch (failure) {
    const text = errorText(failure);
    options.onFailure?.(text);
    host.showToast(text);
    return undefined;
  } finally {
    host.setBusy(false);
  }
}
