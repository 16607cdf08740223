// The theme studio: edits one local theme from its studio setup.
import type { StudioSetup } from "../lib/studioSetup";

interface StudioViewProps {
  setup: StudioSetup;
}

export function StudioView({ setup }: StudioViewProps) {
  return <section className="theme-studio" data-studio-key={setup.key} />;
}
