// The studio's controls: the image and its focus, the four texts and the accent colour.
import { useRef, type ChangeEvent, type ReactNode } from "react";
import type { LocalSafeArea, LocalThemeDraft } from "../bridge/records";
import { codePointCount, hasPortraitFocus, TEXT_LIMITS, type DraftCheck, type DraftTextField } from "./draft";
import { IMAGE_ACCEPT, mebibytes, type PreparedImage } from "./imagePreparation";
import { DEFAULT_ACCENT, normaliseColour } from "./palette";
import type { FocusTarget } from "./StudioPreview";

interface StudioControlsProps {
  draft: LocalThemeDraft;
  check: DraftCheck;
  prepared: PreparedImage | null;
  focusTarget: FocusTarget;
  onFile: (file: File) => void;
  onSafeArea: (safeArea: LocalSafeArea) => void;
  onResetFocus: () => void;
  onFocusTarget: (target: FocusTarget) => void;
  onClearPortrait: () => void;
  onText: (field: DraftTextField, text: string) => void;
  onAccent: (text: string) => void;
}

const SAFE_AREAS: ReadonlyArray<readonly [LocalSafeArea, string]> = [
  ["left", "文字靠左"],
  ["center", "文字居中"],
  ["right", "文字靠右"],
];

const TEXT_FIELDS: ReadonlyArray<readonly [DraftTextField, string]> = [
  ["name", "主题名称 "],
  ["eyebrow", "顶部副标题 "],
  ["headline", "主标题 "],
  ["description", "一句描述 "],
];

const PALETTE_STRIP = ["accent", "surface", "surfaceMuted", "text", "textMuted"] as const;

function ControlSection({ number, title, note, children }: { number: string; title: string; note: string; children: ReactNode }) {
  return (
    <section className="control-section">
      <header className="control-heading">
        <span className="control-number">{number}</span>
        <div>
          <h2>{title}</h2>
          <p>{note}</p>
        </div>
        <span className="control-line" />
      </header>
      {children}
    </section>
  );
}

export function StudioControls(props: StudioControlsProps) {
  const { draft, check, prepared, focusTarget } = props;
  const fileInput = useRef<HTMLInputElement>(null);
  const pickerValue = normaliseColour(draft.palette.accent) ?? DEFAULT_ACCENT;

  // The input keeps its value: choosing the same file again reports nothing.
  const onChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (file !== undefined) {
      props.onFile(file);
    }
  };

  return (
    <aside className="studio-controls" aria-label="主题定制参数">
      <ControlSection number="01" title="背景图片" note="一张图铺满整个 Kestro 窗口">
        <input
          ref={fileInput}
          className="hidden-file-input"
          type="file"
          accept={IMAGE_ACCEPT}
          hidden
          data-testid="studio-file-input"
          onChange={onChosen}
        />
        <button type="button" className="image-picker" onClick={() => fileInput.current?.click()}>
          <span className="image-picker-mark">{prepared === null ? "+" : "↻"}</span>
          <strong>{prepared === null ? "选择图片" : "替换图片"}</strong>
          <small>
            {prepared === null
              ? "PNG、JPEG 或 WebP，最大 16 MiB"
              : `${prepared.width} × ${prepared.height} · ${mebibytes(prepared.file.size)} MiB`}
          </small>
        </button>
        <div className="segmented-control" role="group" aria-label="文字安全区域">
          {SAFE_AREAS.map(([value, label]) => (
            <button
              key={value}
              type="button"
              className={draft.safeArea === value ? "active" : undefined}
              aria-pressed={draft.safeArea === value}
              onClick={() => props.onSafeArea(value)}
            >
              {label}
            </button>
          ))}
        </div>
        <button type="button" className="reset-focus" disabled={prepared === null} onClick={props.onResetFocus}>
          焦点恢复居中
        </button>
        <div className="segmented-control focus-mode" role="group" aria-label="图片编辑模式">
          <button
            type="button"
            className={focusTarget === "wallpaper" ? "active" : undefined}
            aria-pressed={focusTarget === "wallpaper"}
            onClick={() => props.onFocusTarget("wallpaper")}
          >
            壁纸焦点
          </button>
          <button
            type="button"
            className={focusTarget === "portrait" ? "active" : undefined}
            aria-pressed={focusTarget === "portrait"}
            disabled={prepared === null}
            onClick={() => props.onFocusTarget("portrait")}
          >
            头像位置
          </button>
        </div>
        <button type="button" className="reset-focus" disabled={!hasPortraitFocus(draft)} onClick={props.onClearPortrait}>
          清除头像装饰
        </button>
      </ControlSection>

      <ControlSection number="02" title="主题文案" note="只修改主题装饰文字">
        {TEXT_FIELDS.map(([field, label]) => (
          <label className="field" key={field}>
            <span className="field-label">
              {label}
              <small>
                {codePointCount(draft[field])}/{TEXT_LIMITS[field]}
              </small>
            </span>
            <input value={draft[field]} onChange={(event) => props.onText(field, event.target.value)} />
            {check[field] !== undefined && <em>{check[field]}</em>}
          </label>
        ))}
      </ControlSection>

      <ControlSection number="03" title="自动配色" note="只需选择一个强调色">
        <div className="color-row">
          <label className="color-picker">
            <input
              type="color"
              aria-label="强调色"
              value={pickerValue}
              onChange={(event) => props.onAccent(event.target.value)}
            />
            <span className="color-swatch" style={{ background: pickerValue }} />
          </label>
          <input
            aria-label="强调色十六进制值"
            value={draft.palette.accent}
            onChange={(event) => props.onAccent(event.target.value)}
          />
          <button type="button" className="secondary-button" onClick={() => props.onAccent(DEFAULT_ACCENT)}>
            自动
          </button>
        </div>
        {check.accent !== undefined && <p className="field-error">{check.accent}</p>}
        <div className="palette-strip" role="group" aria-label="生成的主题色板">
          {PALETTE_STRIP.map((key) => (
            <span key={key} title={draft.palette[key]} style={{ background: draft.palette[key] }} />
          ))}
        </div>
        <p className="contrast-pass">✓ 已自动检查文字对比度</p>
      </ControlSection>
    </aside>
  );
}
