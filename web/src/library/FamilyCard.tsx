// One artwork family in the library: its primary theme's cover, texts and actions.
import type { InstalledThemeSummary } from "../bridge/records";
import { Icon } from "../components/Icon";
import type { ArtworkFamily } from "../host/pageState";
import { appearanceChipText, modifiedDateText, sourceChipText } from "./themeText";
import { useArtwork, type ArtworkReader } from "./useArtwork";

export interface FamilyCardProps {
  family: ArtworkFamily;
  highlighted: boolean;
  /** "定制" and "应用" need an installed engine and no running operation. */
  actionsDisabled: boolean;
  readArtwork: ArtworkReader | null;
  onCustomise(theme: InstalledThemeSummary): void;
  onApply(themeId: string): void;
  onShowVersions(family: ArtworkFamily): void;
}

export function FamilyCard({
  family,
  highlighted,
  actionsDisabled,
  readArtwork,
  onCustomise,
  onApply,
  onShowVersions,
}: FamilyCardProps) {
  const { primary } = family;
  const artwork = useArtwork(primary.id, readArtwork);
  const failed = artwork.status === "failed";
  const coverLabel = failed ? `重新读取${primary.name}主题封面` : `定制${primary.name}主题`;

  return (
    <article
      className={highlighted ? "library-card artwork-card highlighted" : "library-card artwork-card"}
      data-theme-id={primary.id}
    >
      <button
        type="button"
        className={failed ? "library-artwork failed" : "library-artwork"}
        aria-label={coverLabel}
        onClick={() => (failed ? artwork.retry() : onCustomise(primary))}
      >
        {artwork.status === "ready" && <img src={artwork.url} alt={`${primary.name}主题封面`} />}
        {artwork.status === "loading" && (
          <span className="artwork-loading">
            <span className="artwork-ring" />
            正在读取封面
          </span>
        )}
        {failed && (
          <span className="artwork-failed">
            <Icon name="refresh" size={16} />
            封面读取失败
            <br />
            <small>点击重试</small>
          </span>
        )}
      </button>
      <div className="library-card-body">
        <div className="library-card-meta">
          <span>{sourceChipText(primary)}</span>
          <span>{appearanceChipText(primary)}</span>
        </div>
        <h3 className="library-card-name">{primary.name}</h3>
        <p className="library-card-date">
          更新于 {modifiedDateText(primary.modifiedAt)} · 修订 {primary.revision}
        </p>
        {family.versions.length > 1 && (
          <button type="button" className="version-button" aria-haspopup="dialog" onClick={() => onShowVersions(family)}>
            <Icon name="versions" size={16} />
            {family.versions.length} 个版本
          </button>
        )}
        <div className="library-card-actions">
          <button type="button" className="secondary-button" disabled={actionsDisabled} onClick={() => onCustomise(primary)}>
            <Icon name="edit" size={17} />
            定制
          </button>
          <button type="button" className="primary-button" disabled={actionsDisabled} onClick={() => onApply(primary.id)}>
            <Icon name="apply" size={17} />
            应用
          </button>
        </div>
      </div>
    </article>
  );
}
