// The four kinds of studio setup, each with its own key.
import type { LocalThemeDraft } from "../bridge/records";
import type { StudioMode, StudioSetup } from "../host/pageState";

export function freshStudioSetup(now: number): StudioSetup {
  return { key: `new-${now}`, mode: "new", file: null, draft: null };
}

export function uploadStudioSetup(file: File, now: number): StudioSetup {
  return { key: `upload-${now}-${file.name}-${file.size}`, mode: "new", file, draft: null };
}

/** A stored theme opened for editing: its own draft ("edit-local") or a copy of a web theme ("web-copy"). */
export function editStudioSetup(
  themeId: string,
  mode: StudioMode,
  file: File,
  draft: LocalThemeDraft,
  now: number,
): StudioSetup {
  return { key: `edit-${themeId}-${now}`, mode, file, draft };
}

/** A built-in template opened as the draft of a new local theme. */
export function templateStudioSetup(templateId: string, file: File, draft: LocalThemeDraft, now: number): StudioSetup {
  return { key: `template-${templateId}-${now}`, mode: "web-copy", file, draft };
}
