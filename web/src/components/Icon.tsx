// One icon of the page's icon map, regular or (when selected) filled, hidden from assistive technology.
import {
  AppsListDetail24Filled,
  AppsListDetail24Regular,
  ArrowClockwise24Filled,
  ArrowClockwise24Regular,
  ArrowDownload24Filled,
  ArrowDownload24Regular,
  Dismiss24Filled,
  Dismiss24Regular,
  Edit24Filled,
  Edit24Regular,
  Globe24Filled,
  Globe24Regular,
  History24Filled,
  History24Regular,
  ImageAdd24Filled,
  ImageAdd24Regular,
  Play24Filled,
  Play24Regular,
  Settings24Filled,
  Settings24Regular,
  Sparkle24Filled,
  Sparkle24Regular,
  Stack24Filled,
  Stack24Regular,
  WeatherMoon24Filled,
  WeatherMoon24Regular,
  type FluentIcon,
} from "@fluentui/react-icons";

const ICONS = {
  library: { regular: AppsListDetail24Regular, filled: AppsListDetail24Filled },
  create: { regular: ImageAdd24Regular, filled: ImageAdd24Filled },
  history: { regular: History24Regular, filled: History24Filled },
  web: { regular: Globe24Regular, filled: Globe24Filled },
  appearance: { regular: WeatherMoon24Regular, filled: WeatherMoon24Filled },
  settings: { regular: Settings24Regular, filled: Settings24Filled },
  refresh: { regular: ArrowClockwise24Regular, filled: ArrowClockwise24Filled },
  edit: { regular: Edit24Regular, filled: Edit24Filled },
  versions: { regular: Stack24Regular, filled: Stack24Filled },
  apply: { regular: Play24Regular, filled: Play24Filled },
  download: { regular: ArrowDownload24Regular, filled: ArrowDownload24Filled },
  close: { regular: Dismiss24Regular, filled: Dismiss24Filled },
  sparkle: { regular: Sparkle24Regular, filled: Sparkle24Filled },
} as const satisfies Record<string, { regular: FluentIcon; filled: FluentIcon }>;

export type IconName = keyof typeof ICONS;

interface IconProps {
  name: IconName;
  /** Edge length in pixels. */
  size?: number;
  selected?: boolean;
}

export function Icon({ name, size = 22, selected = false }: IconProps) {
  const style = selected ? "filled" : "regular";
  const Glyph = ICONS[name][style];
  // The 24-pixel glyphs carry a fixed size of their own; the inline style scales them.
  return <Glyph aria-hidden="true" className="ui-icon" data-icon-style={style} style={{ width: size, height: size }} />;
}
