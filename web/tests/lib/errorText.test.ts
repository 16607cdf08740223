import { describe, expect, it } from "vitest";
import { errorText } from "../../src/lib/errorText";

describe("errorText", () => {
  it.each([
    ["a CommandError shows its message, never its code", { code: "ENGINE_TIMEOUT", message: "engine timed out" }, "engine timed out"],
    ["a plain text from the shell is shown unchanged", "invalid args `restartConfirmed` for command `restore_official_appearance`: invalid type", "invalid args `restartConfirmed` for command `restore_official_appearance`: invalid type"],
    ["a script error shows its message", new TypeError("x is undefined"), "x is undefined"],
    ["a non-text message is written as text", { message: 42 }, "42"],
    ["an object without message is written as JSON", { reason: "denied" }, '{"reason":"denied"}'],
    ["a number", 404, "404"],
    ["nothing", undefined, "undefined"],
  ])("%s", (_case, rejection, expected) => {
    expect(errorText(rejection)).toBe(expected);
  });
});
