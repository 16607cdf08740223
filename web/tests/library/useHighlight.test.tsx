import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { REDUCED_MOTION_QUERY, useHighlight } from "../../src/library/useHighlight";

let card: HTMLElement;

beforeEach(() => {
  card = document.createElement("article");
  card.dataset.themeId = "dusk";
  card.scrollIntoView = vi.fn();
  document.body.append(card);
  vi.spyOn(window, "requestAnimationFrame").mockImplementation((step) => {
    step(0);
    return 1;
  });
});

afterEach(() => {
  card.remove();
  Reflect.deleteProperty(window, "matchMedia");
  vi.restoreAllMocks();
});

function systemAsksForReducedMotion(reduce: boolean) {
  window.matchMedia = (media: string) => ({ matches: media === REDUCED_MOTION_QUERY && reduce, media }) as MediaQueryList;
}

describe("highlight scroll", () => {
  it.each([
    { system: "no media queries", setUp: () => undefined, behavior: "smooth" },
    { system: "motion allowed", setUp: () => systemAsksForReducedMotion(false), behavior: "smooth" },
    { system: "reduced motion", setUp: () => systemAsksForReducedMotion(true), behavior: "auto" },
  ])("scrolls the card into the middle, $behavior, with $system", ({ setUp, behavior }) => {
    setUp();
    renderHook(() => useHighlight("dusk", 0, () => undefined));
    expect(card.scrollIntoView).toHaveBeenCalledWith({ behavior, block: "center" });
  });
});
