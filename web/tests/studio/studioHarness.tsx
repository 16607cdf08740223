// Renders the studio with a stand-in image decoder on the page's own host, whose state the test reads.
import { render } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { vi } from "vitest";
import type { LocalThemeDraft } from "../../src/bridge/records";
import type { DecodedImage, ImageDecoder } from "../../src/studio/imagePreparation";
import type { StudioMode, StudioSetup } from "../../src/host/pageState";
import { StudioView } from "../../src/views/StudioView";
import { fakeHost } from "../support/fakeHost";

/** Object URLs as the web view would make them, with a record of which are still alive. */
export function stubObjectUrls() {
  const live = new Set<string>();
  let next = 0;
  URL.createObjectURL = () => {
    next += 1;
    const url = `blob:studio-${next}`;
    live.add(url);
    return url;
  };
  URL.revokeObjectURL = (url: string) => {
    live.delete(url);
  };
  return live;
}

/** Every file decodes to the size and sample given for its name; "broken" files do not decode. */
export function decoderFor(images: Record<string, DecodedImage>): ImageDecoder {
  return async (file) => images[(file as File).name] ?? null;
}

export function image(width: number, height: number, sample: string): DecodedImage {
  return { width, height, sample: () => sample };
}

export function pngFile(name: string, bytes: number[] = [137, 80, 78, 71]): File {
  return new File([Uint8Array.from(bytes)], name, { type: "image/png" });
}

export interface StudioOptions {
  mode?: StudioMode;
  file?: File | null;
  draft?: LocalThemeDraft | null;
  engineInstalled?: boolean;
  decode?: ImageDecoder;
  /** Renders in strict mode, whose second run of every effect the page meets in the shell. */
  strict?: boolean;
}

/** The studio inside the page's host; the fake shell, when a test installs one, answers its calls. */
export function renderStudio(options: StudioOptions = {}) {
  const page = fakeHost({ view: "create" });
  const onChooseImage = vi.fn();
  const setup: StudioSetup = {
    key: "test",
    mode: options.mode ?? "new",
    file: options.file ?? null,
    draft: options.draft ?? null,
  };

  function Host() {
    const busy = useSyncExternalStore(page.subscribe, page.busy);
    return (
      <StudioView
        setup={setup}
        busy={busy}
        host={page.host}
        engineInstalled={options.engineInstalled ?? false}
        onChooseImage={onChooseImage}
        decodeImage={options.decode ?? decoderFor({})}
      />
    );
  }

  const view = render(<Host />, { reactStrictMode: options.strict ?? false });
  return { ...view, ...page, onChooseImage };
}
