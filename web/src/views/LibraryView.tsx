// The library view: the installed themes grouped into artwork families, and the built-in templates.
import type { InstalledThemeSummary } from "../bridge/records";

export interface LibraryViewProps {
  themes: readonly InstalledThemeSummary[];
  busy: boolean;
  engineInstalled: boolean;
  onUploadImage(): void;
  onSiteAction(path: string): void;
  onReload(): void;
}

export function LibraryView(_props: LibraryViewProps) {
  return <section className="library-page page-pad page-scroll" />;
}
