// What the theme studio starts from; a new key rebuilds the studio with all its state.
import type { LocalThemeDraft } from "../bridge/records";

export type StudioMode = "new" | "web-copy" | "edit-local";

export interface StudioSetup {
  key: string;
  mode: StudioMode;
  /** The image file to prepare when the studio opens. */
  file: File | null;
  /** The draft to start from; null for the default draft. */
  draft: LocalThemeDraft | null;
}

export function freshStudioSetup(now: number): StudioSetup {
  return { key: `new-${now}`, mode: "new", file: null, draft: null };
}

export function uploadStudioSetup(file: File, now: number): StudioSetup {
  return { key: `upload-${now}-${file.name}-${file.size}`, mode: "new", file, draft: null };
}
