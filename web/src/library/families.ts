// Artwork families: installed themes that share one artwork, their version order and their primary theme.
import type { InstalledThemeSummary } from "../bridge/records";
import type { ArtworkFamily } from "../host/pageState";

/**
 * Newer first; equal times by id. Theme ids hold only lowercase ASCII letters,
 * digits and hyphens, for which code-unit order is the collation order, and
 * comparing code units keeps the order the same in every locale.
 */
export function compareVersions(a: InstalledThemeSummary, b: InstalledThemeSummary): number {
  if (a.modifiedAt !== b.modifiedAt) {
    return b.modifiedAt - a.modifiedAt;
  }
  if (a.id === b.id) {
    return 0;
  }
  return a.id < b.id ? -1 : 1;
}

export function groupFamilies(themes: readonly InstalledThemeSummary[]): ArtworkFamily[] {
  const byArtwork = new Map<string, InstalledThemeSummary[]>();
  for (const theme of themes) {
    const versions = byArtwork.get(theme.artworkSha256);
    if (versions === undefined) {
      byArtwork.set(theme.artworkSha256, [theme]);
    } else {
      versions.push(theme);
    }
  }
  const families: ArtworkFamily[] = [];
  for (const [artworkSha256, versions] of byArtwork) {
    versions.sort(compareVersions);
    families.push({ artworkSha256, versions, primary: versions[0]! });
  }
  return families.sort((a, b) => compareVersions(a.primary, b.primary));
}

export function familyHasTheme(family: ArtworkFamily, themeId: string | null): boolean {
  return themeId !== null && family.versions.some((version) => version.id === themeId);
}
