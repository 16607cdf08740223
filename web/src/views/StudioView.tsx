// The theme studio: edits one local theme from its studio setup, with a live preview, and saves or applies it.
import {
  useCallback,
  useEffect,
  useEffectEvent,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type DragEvent,
} from "react";
import { byteList } from "../bridge/bytes";
import type { LocalSafeArea, LocalThemeDraft } from "../bridge/records";
import { Icon } from "../components/Icon";
import type { AppHost } from "../host/appHost";
import type { StudioSetup } from "../host/pageState";
import { runBusy } from "../host/runBusy";
import { runApply, type ApplyHost } from "../library/applyFlow";
import { failureText } from "../lib/errorText";
import { artworkMode } from "../studio/artworkMode";
import {
  checkDraft,
  clampFocus,
  defaultDraft,
  draftForSave,
  draftPasses,
  withAccent,
  withoutPortrait,
  withPaletteOn,
  type DraftTextField,
} from "../studio/draft";
import { browserImageDecoder, type ImageDecoder } from "../studio/imagePreparation";
import { StudioActions } from "../studio/StudioActions";
import { StudioControls } from "../studio/StudioControls";
import { StudioPreview, type FocusTarget, type Presentation } from "../studio/StudioPreview";
import { useImagePreparation } from "../studio/useImagePreparation";
import "../styles/studio.css";

export type StudioHost = ApplyHost &
  Pick<AppHost, "inShell" | "saveLocalTheme" | "reloadList" | "beginViewRequest" | "holdUnsavedWork">;

export interface StudioViewProps {
  setup: StudioSetup;
  busy: boolean;
  host: StudioHost;
  engineInstalled: boolean;
  /** Opens the page frame's file chooser; a chosen file starts a new studio. */
  onChooseImage: () => void;
  /** Decodes images; the web view's own decoder unless a test gives another. */
  decodeImage?: ImageDecoder;
}

const TITLES: Record<StudioSetup["mode"], string> = {
  "edit-local": "编辑本地主题",
  "web-copy": "定制 Web 主题",
  new: "本地上传",
};

export function StudioView({
  setup,
  busy,
  host,
  engineInstalled,
  onChooseImage,
  decodeImage = browserImageDecoder,
}: StudioViewProps) {
  const { inShell, saveLocalTheme, showToast, reloadList, beginViewRequest, holdUnsavedWork } = host;
  const [draft, setDraft] = useState<LocalThemeDraft>(() => setup.draft ?? defaultDraft());
  const [savedId, setSavedId] = useState<string | null>(() => setup.draft?.id ?? null);
  // Whether the user has done work here: edited the draft or chosen its picture.
  const [worked, setWorked] = useState(false);
  const [focusTarget, setFocusTarget] = useState<FocusTarget>("wallpaper");

  // Work that is not saved keeps every answer from taking the user out of this studio.
  const unsaved = worked && savedId === null;
  useLayoutEffect(() => (unsaved ? holdUnsavedWork() : undefined), [unsaved, holdUnsavedWork]);

  const { prepared, prepare } = useImagePreparation(decodeImage);
  // A save compares what it sent with what the studio holds once the answer is in.
  const latest = useRef({ draft, prepared });
  useLayoutEffect(() => {
    latest.current = { draft, prepared };
  });
  const setupFileStarted = useRef(false);

  const check = useMemo(() => checkDraft(draft), [draft]);
  const passes = draftPasses(check);

  const edit = useCallback((change: (current: LocalThemeDraft) => LocalThemeDraft) => {
    setDraft(change);
    setSavedId(null);
    setWorked(true);
  }, []);

  // `fromSetup`: the setup's own file, which is the user's chosen picture only in an upload
  // setup (mode "new"), and whose palette stays in mode "edit-local".
  const prepareFile = async (file: File, fromSetup: boolean) => {
    try {
      const image = await prepare(file);
      if (image === null) {
        return;
      }
      setSavedId(null);
      if (!fromSetup || setup.mode === "new") {
        setWorked(true);
      }
      if (!fromSetup || setup.mode !== "edit-local") {
        // From the accent the draft has now: one typed while the image was prepared stays.
        setDraft((current) => withPaletteOn(current, image.sampledColour));
      }
    } catch (failure) {
      showToast(failureText(failure, "选择图片"));
    }
  };

  const prepareSetupFile = useEffectEvent(() => {
    if (setup.file !== null) {
      void prepareFile(setup.file, true);
    }
  });

  // Once per studio, also when strict mode runs the effect a second time.
  useEffect(() => {
    if (!setupFileStarted.current) {
      setupFileStarted.current = true;
      prepareSetupFile();
    }
  }, []);

  const onAccent = (text: string) => {
    edit((current) => withAccent(current, text, prepared?.sampledColour));
  };

  const onFocus = (x: number, y: number) => {
    if (prepared === null) {
      return;
    }
    const fx = clampFocus(x);
    const fy = clampFocus(y);
    edit((current) =>
      focusTarget === "portrait"
        ? { ...current, portraitFocusX: fx, portraitFocusY: fy }
        : { ...current, focusX: fx, focusY: fy },
    );
  };

  const save = async (asNew: boolean): Promise<string | null> => {
    if (!inShell()) {
      showToast("浏览器中可以预览定制效果；请在桌面应用中保存主题。");
      return null;
    }
    const image = prepared;
    if (image === null) {
      return null;
    }
    const sent = draft;
    const savedThemeId = await runBusy(host, { operation: asNew ? "另存为新主题" : "保存主题" }, async () => {
      const answer = await saveLocalTheme(draftForSave(sent, asNew), await byteList(image.file));
      setDraft((current) => ({ ...current, id: answer.id, revision: answer.revision }));
      // Edits made while the save ran are not in the stored theme, so the
      // draft only counts as saved when nothing changed in the meantime.
      const unchanged = latest.current.draft === sent && latest.current.prepared === image;
      setSavedId(unchanged ? answer.id : null);
      const name = sent.name.trim();
      showToast(asNew ? `已将“${name}”另存为新的本地主题。` : `主题“${name}”已保存到本地。`);
      void reloadList();
      return answer.id;
    });
    return savedThemeId ?? null;
  };

  const oneClickApply = async () => {
    // The apply may wait for a save: a dialog that the user opens meanwhile is theirs.
    const request = beginViewRequest();
    const themeId = savedId ?? (await save(false));
    if (themeId === null) {
      return;
    }
    if (!engineInstalled) {
      showToast("主题已保存。请先在“设置与恢复”中安装 Nimbrel Skin 引擎，再一键应用。");
      return;
    }
    await runApply(host, themeId, false, request);
  };

  const onDrop = (event: DragEvent<HTMLElement>) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file !== undefined) {
      void prepareFile(file, false);
    }
  };

  const presentation: Presentation = {
    draft,
    imageUrl: prepared?.objectUrl ?? null,
    width: prepared?.width ?? null,
    height: prepared?.height ?? null,
    mode: artworkMode(prepared?.width, prepared?.height),
  };

  return (
    <section
      className="theme-studio"
      data-studio-key={setup.key}
      onDragOver={(event) => event.preventDefault()}
      onDrop={onDrop}
    >
      <header className="page-heading compact">
        <div>
          <span className="eyebrow">THEME STUDIO</span>
          <h1>{TITLES[setup.mode]}</h1>
        </div>
        <button type="button" className="secondary-button" onClick={onChooseImage}>
          <Icon name="create" size={18} />
          选择图片
        </button>
      </header>
      <div className="studio-workspace">
        <StudioPreview presentation={presentation} focusTarget={focusTarget} onFocus={onFocus} />
        <StudioControls
          draft={draft}
          check={check}
          prepared={prepared}
          focusTarget={focusTarget}
          onFile={(file) => void prepareFile(file, false)}
          onSafeArea={(safeArea: LocalSafeArea) => edit((current) => ({ ...current, safeArea }))}
          onResetFocus={() => edit((current) => ({ ...current, focusX: 0.5, focusY: 0.5 }))}
          onFocusTarget={setFocusTarget}
          onClearPortrait={() => {
            edit(withoutPortrait);
            setFocusTarget("wallpaper");
          }}
          onText={(field: DraftTextField, text: string) => edit((current) => ({ ...current, [field]: text }))}
          onAccent={onAccent}
        />
      </div>
      <StudioActions
        mode={setup.mode}
        saved={savedId !== null}
        inShell={inShell()}
        busy={busy}
        ready={prepared !== null && passes}
        onSaveAsNew={() => void save(true)}
        onSave={() => void save(false)}
        onApply={() => void oneClickApply()}
      />
    </section>
  );
}
