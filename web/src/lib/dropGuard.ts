// Keeps a file dropped outside the studio from replacing the page, which the web view would otherwise open in its place.

/**
 * Listens on the window, where an event arrives after the page's own handlers
 * (the studio takes its drops before this sees them): a drop that nothing in
 * the page wants then does nothing, and the web view never navigates to it.
 */
export function guardFileDrops(target: Window): () => void {
  const refuse = (event: DragEvent) => {
    event.preventDefault();
  };
  target.addEventListener("dragover", refuse);
  target.addEventListener("drop", refuse);
  return () => {
    target.removeEventListener("dragover", refuse);
    target.removeEventListener("drop", refuse);
  };
}
