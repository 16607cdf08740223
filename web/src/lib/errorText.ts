// The text that the page shows for a failed call.

/**
 * A `CommandError` (or a script error) is shown by its message, never its code;
 * the shell rejects what it cannot decode or does not allow with plain text,
 * which is shown as it is.
 */
export function errorText(rejection: unknown): string {
  if (typeof rejection === "object" && rejection !== null && "message" in rejection) {
    return String(rejection.message);
  }
  if (typeof rejection === "string") {
    return rejection;
  }
  if (typeof rejection === "object" && rejection !== null) {
    try {
      return JSON.stringify(rejection);
    } catch {
      return String(rejection);
    }
  }
  return String(rejection);
}
