import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Icon } from "../../src/components/Icon";

describe("Icon", () => {
  it.each([
    [{}, "regular", "22px"],
    [{ selected: true }, "filled", "22px"],
    [{ size: 16 }, "regular", "16px"],
  ])("%j draws the %s glyph at %s, hidden from assistive technology", (props, style, edge) => {
    const { container } = render(<Icon name="library" {...props} />);
    const svg = container.querySelector("svg")!;
    expect(svg).toHaveClass("ui-icon");
    expect(svg).toHaveAttribute("aria-hidden", "true");
    expect(svg).toHaveAttribute("data-icon-style", style);
    expect(svg.style.width).toBe(edge);
    expect(svg.style.height).toBe(edge);
  });

  it("draws different glyphs for the regular and filled forms", () => {
    const regular = render(<Icon name="settings" />).container.innerHTML;
    const filled = render(<Icon name="settings" selected />).container.innerHTML;
    const path = (html: string) => /<path d="([^"]+)"/.exec(html)?.[1];
    expect(path(regular)).toBeDefined();
    expect(path(regular)).not.toBe(path(filled));
  });
});
