import { describe, expect, it } from "vitest";
import { errorText, failureText } from "../../src/lib/errorText";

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

describe("failureText", () => {
  it.each([
    ["a failure with a text shows that text", { code: "ENGINE_TIMEOUT", message: "engine timed out" }, "engine timed out"],
    ["an empty message names the operation and the code", { code: "ENGINE_OPERATION_FAILED", message: "" }, "应用失败（ENGINE_OPERATION_FAILED）。"],
    ["a message of white space alone counts as none", { code: "ENGINE_OPERATION_FAILED", message: " \n" }, "应用失败（ENGINE_OPERATION_FAILED）。"],
  ])("%s", (_case, rejection, expected) => {
    expect(failureText(rejection, "应用")).toBe(expected);
  });
});
