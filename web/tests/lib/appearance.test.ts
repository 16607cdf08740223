import { describe, expect, it } from "vitest";
import {
  APPEARANCE_STORAGE_KEY,
  nextPreference,
  readStoredPreference,
  resolveAppearance,
  storePreference,
} from "../../src/lib/appearance";

function storageWith(value: string | null): Pick<Storage, "getItem"> {
  return { getItem: (key) => (key === APPEARANCE_STORAGE_KEY ? value : null) };
}

describe("readStoredPreference", () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    ["blue", "system"],
    ["Dark", "system"],
    [" light", "system"],
    [null, "system"],
  ] as const)("stored %j reads as %s", (stored, expected) => {
    expect(readStoredPreference(storageWith(stored))).toBe(expected);
  });

  it("reads storage that cannot be used as system", () => {
    const broken: Pick<Storage, "getItem"> = {
      getItem: () => {
        throw new DOMException("denied", "SecurityError");
      },
    };
    expect(readStoredPreference(broken)).toBe("system");
    expect(readStoredPreference(undefined)).toBe("system");
  });
});

describe("storePreference", () => {
  it("writes under the preference key and survives a full storage", () => {
    const written = new Map<string, string>();
    storePreference({ setItem: (key, value) => written.set(key, value) }, "dark");
    expect(written.get(APPEARANCE_STORAGE_KEY)).toBe("dark");
    const full: Pick<Storage, "setItem"> = {
      setItem: () => {
        throw new DOMException("full", "QuotaExceededError");
      },
    };
    expect(() => storePreference(full, "light")).not.toThrow();
  });
});

describe("look cycle and resolution", () => {
  it("cycles system, light, dark, system", () => {
    expect(nextPreference("system")).toBe("light");
    expect(nextPreference("light")).toBe("dark");
    expect(nextPreference("dark")).toBe("system");
  });

  it.each([
    ["system", true, "dark"],
    ["system", false, "light"],
    ["system", undefined, "dark"],
    ["light", true, "light"],
    ["light", undefined, "light"],
    ["dark", false, "dark"],
  ] as const)("%s with the system dark=%s resolves to %s", (preference, systemDark, expected) => {
    expect(resolveAppearance(preference, systemDark)).toBe(expected);
  });
});
