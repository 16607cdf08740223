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

/**
 * What the page shows for a failed operation: the failure's own text, or, when it has none (an
 * engine script that failed without writing anything), the operation that failed and the
 * failure's code, so that no failure passes for nothing.
 */
export function failureText(rejection: unknown, operation: string): string {
  const text = errorText(rejection);
  if (text.trim() !== "") {
    return text;
  }
  const code = typeof rejection === "object" && rejection !== null && "code" in rejection ? String(rejection.code) : "";
  return code === "" ? `${operation}失败。` : `${operation}失败（${code}）。`;
}
