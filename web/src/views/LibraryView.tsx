// The library view: the installed themes grouped into artwork families, and the built-in templates.
import { useMemo, type ReactNode } from "react";
import type { InstalledThemeSummary } from "../bridge/records";
import { Icon } from "../components/Icon";
import { FamilyCard } from "../library/FamilyCard";
import type { ArtworkFamily } from "../host/pageState";
import { familyHasTheme, groupFamilies } from "../library/families";
import type { ArtworkReader } from "../library/useArtwork";
import { useHighlight } from "../library/useHighlight";
import "../styles/library.css";

export interface LibraryViewProps {
  themes: readonly InstalledThemeSummary[];
  busy: boolean;
  engineInstalled: boolean;
  highlightedThemeId: string | null;
  /** Null in the browser preview, where nothing is read. */
  readArtwork: ArtworkReader | null;
  onUploadImage(): void;
  onSiteAction(path: string): void;
  onReload(): void;
  onCustomise(theme: InstalledThemeSummary): void;
  onApply(themeId: string): void;
  onShowVersions(family: ArtworkFamily): void;
  onHighlightDone(): void;
  /** The built-in templates' section, drawn below the families. */
  templates?: ReactNode;
}

export function LibraryView({
  themes,
  busy,
  engineInstalled,
  highlightedThemeId,
  readArtwork,
  onUploadImage,
  onSiteAction,
  onReload,
  onCustomise,
  onApply,
  onShowVersions,
  onHighlightDone,
  templates,
}: LibraryViewProps) {
  const families = useMemo(() => groupFamilies(themes), [themes]);
  useHighlight(highlightedThemeId, families, onHighlightDone);
  const actionsDisabled = busy || !engineInstalled;

  return (
    <section className="library-page page-pad page-scroll">
      <header className="page-heading library-heading">
        <div>
          <span className="eyebrow">MY THEMES</span>
          <h1>我的主题</h1>
          <p>管理本地创建和从 Web 导入的主题，点击封面即可继续定制。</p>
        </div>
        <div className="heading-actions">
          <button type="button" className="primary-button header-button" onClick={onUploadImage}>
            <Icon name="create" size={18} />
            本地上传
          </button>
          <button type="button" className="secondary-button header-button" onClick={() => onSiteAction("/upload")}>
            <Icon name="web" size={18} />
            发布到 Web
          </button>
          <button type="button" className="round-action" aria-label="刷新我的主题" onClick={onReload}>
            <Icon name="refresh" />
          </button>
        </div>
      </header>
      {families.length > 0 ? (
        <div className="library-grid artwork-grid">
          {families.map((family) => (
            <FamilyCard
              key={family.artworkSha256}
              family={family}
              highlighted={familyHasTheme(family, highlightedThemeId)}
              actionsDisabled={actionsDisabled}
              readArtwork={readArtwork}
              onCustomise={onCustomise}
              onApply={onApply}
              onShowVersions={onShowVersions}
            />
          ))}
        </div>
      ) : (
        <div className="true-empty">
          <span className="true-empty-icon">
            <Icon name="library" size={34} />
          </span>
          <h2>还没有本地主题</h2>
          <p>上传一张图片制作自己的主题，或者从 Web 主题站导入。</p>
          <div className="true-empty-actions">
            <button type="button" className="primary-button" onClick={onUploadImage}>
              <Icon name="create" size={18} />
              本地上传图片
            </button>
            <button type="button" className="secondary-button" onClick={() => onSiteAction("/")}>
              <Icon name="web" size={18} />
              浏览 Web 主题
            </button>
          </div>
        </div>
      )}
      {templates}
    </section>
  );
}
