import { describe, expect, it } from "vitest";
import type { InstalledThemeSummary } from "../../src/bridge/records";
import { groupFamilies } from "../../src/library/families";
import { modifiedDateText } from "../../src/library/themeText";

function theme(id: string, artworkSha256: string, modifiedAt: number): InstalledThemeSummary {
  return { id, name: id, appearance: "dark", artworkSha256, source: "local", revision: 1, modifiedAt };
}

function shape(themes: InstalledThemeSummary[]) {
  return groupFamilies(themes).map((family) => [family.artworkSha256, family.primary.id, family.versions.map((v) => v.id)]);
}

describe("groupFamilies", () => {
  it("collects one family per artwork, newest version first, families by their primary", () => {
    expect(shape([theme("old", "a", 100), theme("solo", "b", 200), theme("new", "a", 300)])).toEqual([
      ["a", "new", ["new", "old"]],
      ["b", "solo", ["solo"]],
    ]);
  });

  it("orders equal times by id, in versions and in families", () => {
    expect(shape([theme("b-2", "x", 50), theme("c", "y", 50), theme("b-1", "x", 50), theme("a", "x", 10)])).toEqual([
      ["x", "b-1", ["b-1", "b-2", "a"]],
      ["y", "c", ["c"]],
    ]);
  });

  it("puts an unknown time after every known one", () => {
    expect(shape([theme("unknown", "a", 0), theme("dated", "b", 1)]).map(([, primary]) => primary)).toEqual([
      "dated",
      "unknown",
    ]);
  });

  it("has no families for no themes", () => {
    expect(groupFamilies([])).toEqual([]);
  });
});

describe("modifiedDateText", () => {
  it("names an unknown time and formats others as a Chinese date", () => {
    expect(modifiedDateText(0)).toBe("时间未知");
    expect(modifiedDateText(new Date(2026, 11, 10, 15).getTime())).toBe("2026年12月10日");
    // A far-future directory time, up to the largest that the store reports.
    expect(modifiedDateText(8.64e15 + 1)).toBe("时间未知");
    expect(modifiedDateText(2 ** 64)).toBe("时间未知");
  });
});
