// Image preparation: the page's checks of an image file before the studio uses it, and its colour sample.
import { sampleImage } from "./colourSample";

export const MAX_IMAGE_BYTES = 16 * 1024 * 1024;
export const MAX_IMAGE_SIDE = 16_384;
export const MAX_IMAGE_PIXELS = 50_000_000;
export const IMAGE_TYPES = ["image/jpeg", "image/png", "image/webp"] as const;
/** What the page's file inputs offer. */
export const IMAGE_ACCEPT = "image/png,image/jpeg,image/webp";

/** The file name extension that the page gives an image of the MIME type; "jpg" for any other type. */
export function imageExtension(mime: string): string {
  if (mime === "image/png") {
    return "png";
  }
  return mime === "image/webp" ? "webp" : "jpg";
}

export type ImagePreparationCode =
  | "IMAGE_TYPE_UNSUPPORTED"
  | "IMAGE_EMPTY"
  | "IMAGE_TOO_LARGE"
  | "IMAGE_DECODE_FAILED"
  | "IMAGE_DIMENSIONS_UNSAFE";

export class ImagePreparationError extends Error {
  override readonly name = "ImagePreparationError";

  constructor(
    readonly code: ImagePreparationCode,
    message: string,
  ) {
    super(message);
  }
}

/** Bytes in MiB with one decimal, as the page writes file sizes. */
export function mebibytes(bytes: number): string {
  return (bytes / 1_048_576).toFixed(1);
}

/** The checks that need only what the web view reports about the file. */
export function checkImageFile(file: { type: string; size: number }): ImagePreparationError | null {
  if (!(IMAGE_TYPES as readonly string[]).includes(file.type)) {
    const type = file.type === "" ? "未知格式" : file.type;
    return new ImagePreparationError("IMAGE_TYPE_UNSUPPORTED", `不支持 ${type}。请选择 PNG、JPEG 或 WebP 图片。`);
  }
  if (file.size === 0) {
    return new ImagePreparationError("IMAGE_EMPTY", "图片文件为空，请重新选择完整图片。");
  }
  if (file.size > MAX_IMAGE_BYTES) {
    return new ImagePreparationError(
      "IMAGE_TOO_LARGE",
      `图片大小为 ${mebibytes(file.size)} MiB，超过 16 MiB 上限。请压缩后重试。`,
    );
  }
  return null;
}

export function checkImageDimensions(width: number, height: number): ImagePreparationError | null {
  const sideOk = (side: number) => side >= 1 && side <= MAX_IMAGE_SIDE;
  if (sideOk(width) && sideOk(height) && width * height <= MAX_IMAGE_PIXELS) {
    return null;
  }
  return new ImagePreparationError(
    "IMAGE_DIMENSIONS_UNSAFE",
    `图片尺寸 ${width} × ${height} 超过安全上限（单边 16384 像素、总计 5000 万像素）。`,
  );
}

/** A decoded image: its natural size and its colour sample. */
export interface DecodedImage {
  width: number;
  height: number;
  sample(): string;
}

/** Decodes an image file; resolves null when the web view cannot decode it. */
export type ImageDecoder = (file: Blob) => Promise<DecodedImage | null>;

/** Decodes through a temporary object URL, revoked as soon as loading has ended either way. */
export const browserImageDecoder: ImageDecoder = (file) =>
  new Promise((resolve) => {
    const url = URL.createObjectURL(file);
    const image = new Image();
    image.onload = () => {
      URL.revokeObjectURL(url);
      resolve({ width: image.naturalWidth, height: image.naturalHeight, sample: () => sampleImage(image) });
    };
    image.onerror = () => {
      URL.revokeObjectURL(url);
      resolve(null);
    };
    image.src = url;
  });

export interface PreparedImage {
  file: File;
  /** Revoked by whoever drops the prepared image. */
  objectUrl: string;
  width: number;
  height: number;
  /** The palette is built from it when the image meets the draft, with the accent the draft has then. */
  sampledColour: string;
}

export async function prepareImage(file: File, decode: ImageDecoder = browserImageDecoder): Promise<PreparedImage> {
  const refused = checkImageFile(file);
  if (refused !== null) {
    throw refused;
  }
  const decoded = await decode(file);
  if (decoded === null) {
    throw new ImagePreparationError(
      "IMAGE_DECODE_FAILED",
      "图片内容损坏或无法解码。请重新导出为完整的 PNG、JPEG 或 WebP 后重试。",
    );
  }
  const unsafe = checkImageDimensions(decoded.width, decoded.height);
  if (unsafe !== null) {
    throw unsafe;
  }
  return {
    file,
    objectUrl: URL.createObjectURL(file),
    width: decoded.width,
    height: decoded.height,
    sampledColour: decoded.sample(),
  };
}
