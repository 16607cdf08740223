// The studio preview: an imitation of the host's window drawn from a draft, where the pointer sets the focus points.
import type { CSSProperties, PointerEvent } from "react";
import type { LocalThemeDraft } from "../bridge/records";
import type { ArtworkMode } from "./artworkMode";
import { hasPortraitFocus } from "./draft";

export type FocusTarget = "wallpaper" | "portrait";

export interface Presentation {
  draft: LocalThemeDraft;
  imageUrl: string | null;
  width: number | null;
  height: number | null;
  mode: ArtworkMode;
}

interface StudioPreviewProps {
  presentation: Presentation;
  focusTarget: FocusTarget;
  onFocus: (x: number, y: number) => void;
}

const NAV_ROWS = ["已安排", "技能", "站点", "拉取请求", "聊天"];
const CARDS: ReadonlyArray<readonly [string, string]> = [
  ["</>", "探索并理解代码"],
  ["✦", "构建新功能"],
  ["✓", "审查代码并提出建议"],
  ["⌁", "修复问题和失败"],
];

const percent = (value: number) => `${value * 100}%`;

function portraitPoint(draft: LocalThemeDraft): [number, number] {
  return [draft.portraitFocusX ?? 0.5, draft.portraitFocusY ?? 0.5];
}

function previewStyle({ draft, imageUrl }: Presentation): CSSProperties {
  const { palette } = draft;
  const [px, py] = portraitPoint(draft);
  return {
    "--preview-surface": palette.surface,
    "--preview-surface-muted": palette.surfaceMuted,
    "--preview-text": palette.text,
    "--preview-muted": palette.textMuted,
    "--preview-accent": palette.accent,
    "--preview-border": palette.border,
    "--preview-image": imageUrl === null ? "none" : `url("${imageUrl}")`,
    "--preview-position": `${percent(draft.focusX)} ${percent(draft.focusY)}`,
    "--preview-portrait-position": `${percent(px)} ${percent(py)}`,
  } as CSSProperties;
}

export function StudioPreview({ presentation, focusTarget, onFocus }: StudioPreviewProps) {
  const { draft, imageUrl, mode } = presentation;
  const hasImage = imageUrl !== null;
  const [x, y] = focusTarget === "portrait" ? portraitPoint(draft) : [draft.focusX, draft.focusY];
  const showPortrait = hasImage && hasPortraitFocus(draft);

  const report = (event: PointerEvent<HTMLDivElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    onFocus((event.clientX - box.left) / box.width, (event.clientY - box.top) / box.height);
  };
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (hasImage) {
      report(event);
    }
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    // Only while the primary button alone is held.
    if (hasImage && event.buttons === 1) {
      report(event);
    }
  };

  return (
    <section
      className={`kestro-preview ${draft.palette.appearance} ${mode} editor`}
      aria-label="Kestro 主题效果预览"
      style={previewStyle(presentation)}
    >
      <div className="preview-titlebar">
        <span className="preview-dot" style={{ background: "#ff5f57" }} />
        <span className="preview-dot" style={{ background: "#febc2e" }} />
        <span className="preview-dot" style={{ background: "#28c840" }} />
        <span className="preview-title">Kestro · 主题预览</span>
      </div>
      <div className="preview-window" onPointerDown={onPointerDown} onPointerMove={onPointerMove}>
        <aside className="preview-sidebar">
          <div className="preview-brand">
            <span className="preview-badge">K</span>
            <span>Kestro</span>
          </div>
          <div className="preview-nav selected">
            <span className="preview-nav-mark">+</span>新建任务
          </div>
          {NAV_ROWS.map((row) => (
            <div className="preview-nav" key={row}>
              <span className="preview-nav-mark">◇</span>
              {row}
            </div>
          ))}
          <div className="preview-projects">
            <small>项目</small>
            <span>主题工作室</span>
            <span>我的应用</span>
          </div>
          <div className="preview-user">
            <span className="preview-avatar">我</span>
            <span>本地预览</span>
            <span className="preview-settings">⚙</span>
          </div>
        </aside>
        <div className="preview-main">
          <div className="preview-artwork" />
          <div className={`preview-scrim safe-${draft.safeArea}`} />
          {hasImage && (
            <button
              type="button"
              className={`focus-pin ${focusTarget}`}
              aria-label={focusTarget === "portrait" ? "头像裁切位置" : "图片视觉焦点"}
              style={{ left: percent(x), top: percent(y) }}
              tabIndex={-1}
            />
          )}
          <div className={`preview-content safe-${draft.safeArea}`}>
            <div className="preview-copy">
              <span className="preview-eyebrow">{draft.eyebrow}</span>
              <h2>{draft.headline}</h2>
              <p>{draft.description}</p>
            </div>
            <div className="preview-cards">
              {CARDS.map(([mark, text]) => (
                <div className="preview-card" key={text}>
                  <span className="preview-card-mark">{mark}</span>
                  <span>{text}</span>
                  <small>保持 Kestro 原生功能</small>
                </div>
              ))}
            </div>
            <div className="preview-composer">
              <span>＋</span>
              <span className="preview-composer-text">输入任务，让 Kestro 开始工作……</span>
              <button type="button" className="preview-send" aria-label="预览发送按钮" tabIndex={-1}>
                ↑
              </button>
            </div>
            {showPortrait && <div className="preview-polaroid" role="img" aria-label="头像裁切预览" />}
          </div>
        </div>
      </div>
      <div className="preview-hint">
        <span>{focusTarget === "portrait" ? "点击人物脸部设置头像裁切" : "拖动画面调整视觉焦点"}</span>
        <span>
          {Math.round(x * 100)}% · {Math.round(y * 100)}%
        </span>
      </div>
    </section>
  );
}
