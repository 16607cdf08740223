// The import history: this run's theme-link imports.

export interface HistoryViewProps {
  busy: boolean;
  onSiteAction(path: string): void;
}

export function HistoryView(_props: HistoryViewProps) {
  return <section className="downloads-page page-pad page-scroll" />;
}
