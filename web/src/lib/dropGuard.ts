// Keeps a file dropped outside the studio from replacing the page, which the web view would otherwise open in its place.

function carriesFiles(event: DragEvent): boolean {
  return Array.from(event.dataTransfer?.types ?? []).includes("Files");
}

/**
 * Listens on the window, where an event arrives after the page's own handlers
 * (the studio takes its drops before this sees them): a file that nothing in
 * the page wants then does nothing, and the web view never navigates to it.
 * Dragged text keeps its usual way into the text fields.
 */
export function guardFileDrops(target: Window): () => void {
  const refuse = (event: DragEvent) => {
    if (carriesFiles(event)) {
      event.preventDefault();
    }
  };
  target.addEventListener("dragover", refuse);
  target.addEventListener("drop", refuse);
  return () => {
    target.removeEventListener("dragover", refuse);
    target.removeEventListener("drop", refuse);
  };
}
