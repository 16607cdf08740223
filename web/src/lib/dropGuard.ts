// Keeps a file dropped outside the studio from replacing the page, which the web view would otherwise open in its place.

/**
 * Listens on the window, where an event arrives after the page's own handlers:
 * a drag that the studio has already accepted is left alone, any other is
 * refused, so the web view never navigates to a dropped file.
 */
export function guardFileDrops(target: Window): () => void {
  const onDragOver = (event: DragEvent) => {
    if (event.defaultPrevented) {
      return;
    }
    event.preventDefault();
    if (event.dataTransfer !== null) {
      event.dataTransfer.dropEffect = "none";
    }
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
  };
  target.addEventListener("dragover", onDragOver);
  target.addEventListener("drop", onDrop);
  return () => {
    target.removeEventListener("dragover", onDragOver);
    target.removeEventListener("drop", onDrop);
  };
}
