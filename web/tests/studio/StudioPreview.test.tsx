import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { artworkMode } from "../../src/studio/artworkMode";
import { defaultDraft } from "../../src/studio/draft";
import { StudioPreview, type FocusTarget, type Presentation } from "../../src/studio/StudioPreview";

function presentation(withImage: boolean, portrait: boolean): Presentation {
  const draft = { ...defaultDraft(), focusX: 0.2, focusY: 0.75, safeArea: "right" as const };
  return {
    draft: portrait ? { ...draft, portraitFocusX: 0.3, portraitFocusY: 0.4 } : draft,
    imageUrl: withImage ? "blob:art" : null,
    width: withImage ? 1600 : null,
    height: withImage ? 1100 : null,
    mode: withImage ? artworkMode(1600, 1100) : artworkMode(null, null),
  };
}

describe("StudioPreview", () => {
  it.each([
    [true, true, "wallpaper", true, "20% · 75%"],
    [false, true, "wallpaper", false, "20% · 75%"],
    [true, false, "portrait", false, "50% · 50%"],
    [true, true, "portrait", true, "30% · 40%"],
  ] as const)(
    "image %s, portrait focus %s, target %s: portrait card %s, hint %s",
    (withImage, portrait, target: FocusTarget, card, hint) => {
      render(<StudioPreview presentation={presentation(withImage, portrait)} focusTarget={target} onFocus={() => undefined} />);
      expect(screen.queryByLabelText("头像裁切预览") !== null).toBe(card);
      expect(screen.getByText(hint)).toBeInTheDocument();
      expect(
        screen.getByText(target === "portrait" ? "点击人物脸部设置头像裁切" : "拖动画面调整视觉焦点"),
      ).toBeInTheDocument();
    },
  );

  it("draws the draft through its style variables and places the safe area", () => {
    render(<StudioPreview presentation={presentation(true, true)} focusTarget="wallpaper" onFocus={() => undefined} />);
    const root = screen.getByRole("region", { name: "Kestro 主题效果预览" });
    expect(root).toHaveClass("kestro-preview", "dark", "immersive", "editor");
    expect(root.style.getPropertyValue("--preview-image")).toBe('url("blob:art")');
    expect(root.style.getPropertyValue("--preview-position")).toBe("20% 75%");
    expect(root.style.getPropertyValue("--preview-portrait-position")).toBe("30% 40%");
    expect(root.style.getPropertyValue("--preview-accent")).toBe("#7f78dd");
    expect(root.querySelector(".preview-scrim")).toHaveClass("safe-right");
    expect(root.querySelector(".preview-content")).toHaveClass("safe-right");
    expect(screen.getByRole("button", { name: "图片视觉焦点" })).toHaveStyle({ left: "20%", top: "75%" });
  });

  it("reports the pointer only while it has an image", () => {
    const onFocus = vi.fn();
    const { rerender } = render(
      <StudioPreview presentation={presentation(false, false)} focusTarget="wallpaper" onFocus={onFocus} />,
    );
    const window = document.querySelector(".preview-window") as HTMLElement;
    window.getBoundingClientRect = () => ({ left: 0, top: 0, width: 200, height: 100 }) as DOMRect;
    fireEvent.pointerDown(window, { clientX: 50, clientY: 50 });
    expect(onFocus).not.toHaveBeenCalled();
    rerender(<StudioPreview presentation={presentation(true, false)} focusTarget="wallpaper" onFocus={onFocus} />);
    fireEvent.pointerDown(window, { clientX: 50, clientY: 50, button: 2, buttons: 2 });
    fireEvent.pointerMove(window, { clientX: 100, clientY: 25, buttons: 0 });
    expect(onFocus.mock.calls).toEqual([[0.25, 0.5]]);
  });
});
