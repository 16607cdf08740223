// An apply that waits for the user to allow restarting the host.

/** The restart dialog's content. */
export interface PendingApplyConfirmation {
  themeId: string;
  message: string;
  cancelMessage: string;
}
