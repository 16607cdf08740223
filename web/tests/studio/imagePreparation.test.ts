import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { averageColour } from "../../src/studio/colourSample";
import {
  ImagePreparationError,
  prepareImage,
  type DecodedImage,
  type ImageDecoder,
} from "../../src/studio/imagePreparation";

/** A file whose reported size is given without holding that many bytes. */
function fakeFile(type: string, size: number, name = "art.png"): File {
  const file = new File(["x"], name, { type });
  Object.defineProperty(file, "size", { value: size });
  return file;
}

function decoderOf(result: DecodedImage | null): ImageDecoder & { calls: number } {
  const decode = Object.assign(
    async () => {
      decode.calls += 1;
      return result;
    },
    { calls: 0 },
  );
  return decode;
}

const opaque = (width: number, height: number, colour = "#f0f0f0"): DecodedImage => ({
  width,
  height,
  sample: () => colour,
});

async function failure(promise: Promise<unknown>): Promise<ImagePreparationError> {
  try {
    await promise;
  } catch (error) {
    return error as ImagePreparationError;
  }
  throw new Error("expected a failure");
}

describe("prepareImage", () => {
  let created: number;
  beforeEach(() => {
    created = 0;
    vi.stubGlobal("URL", Object.assign(URL, { createObjectURL: () => `blob:prepared-${++created}`, revokeObjectURL: () => undefined }));
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it.each([
    ["image/gif", 10, "IMAGE_TYPE_UNSUPPORTED", "不支持 image/gif。请选择 PNG、JPEG 或 WebP 图片。"],
    ["", 10, "IMAGE_TYPE_UNSUPPORTED", "不支持 未知格式。请选择 PNG、JPEG 或 WebP 图片。"],
    ["image/png", 0, "IMAGE_EMPTY", "图片文件为空，请重新选择完整图片。"],
    ["image/webp", 16_777_217, "IMAGE_TOO_LARGE", "图片大小为 16.0 MiB，超过 16 MiB 上限。请压缩后重试。"],
    ["image/jpeg", 31_457_280, "IMAGE_TOO_LARGE", "图片大小为 30.0 MiB，超过 16 MiB 上限。请压缩后重试。"],
  ])("refuses type %j of %d bytes before decoding", async (type, size, code, message) => {
    const decode = decoderOf(opaque(10, 10));
    const error = await failure(prepareImage(fakeFile(type, size), decode));
    expect(error).toBeInstanceOf(ImagePreparationError);
    expect(error.name).toBe("ImagePreparationError");
    expect([error.code, error.message]).toEqual([code, message]);
    expect(decode.calls).toBe(0);
    expect(created).toBe(0);
  });

  it("accepts exactly 16 MiB", async () => {
    const prepared = await prepareImage(fakeFile("image/png", 16_777_216), decoderOf(opaque(10, 10)));
    expect(prepared.width).toBe(10);
  });

  it("reports an undecodable file and makes no object URL", async () => {
    const error = await failure(prepareImage(fakeFile("image/png", 5), decoderOf(null)));
    expect(error.code).toBe("IMAGE_DECODE_FAILED");
    expect(error.message).toBe("图片内容损坏或无法解码。请重新导出为完整的 PNG、JPEG 或 WebP 后重试。");
    expect(created).toBe(0);
  });

  it.each([
    [16_384, 3_051, null],
    [16_384, 3_052, "图片尺寸 16384 × 3052 超过安全上限（单边 16384 像素、总计 5000 万像素）。"],
    [16_385, 1, "图片尺寸 16385 × 1 超过安全上限（单边 16384 像素、总计 5000 万像素）。"],
    [0, 10, "图片尺寸 0 × 10 超过安全上限（单边 16384 像素、总计 5000 万像素）。"],
    [1, 16_384, null],
  ])("checks the dimensions %d × %d", async (width, height, message) => {
    const attempt = prepareImage(fakeFile("image/png", 100), decoderOf(opaque(width, height)));
    if (message === null) {
      await expect(attempt).resolves.toMatchObject({ width, height });
    } else {
      const error = await failure(attempt);
      expect([error.code, error.message]).toEqual(["IMAGE_DIMENSIONS_UNSAFE", message]);
    }
  });

  it("gives the file, an object URL, the size and the sample", async () => {
    const file = fakeFile("image/jpeg", 100);
    const prepared = await prepareImage(file, decoderOf(opaque(1600, 1100, "#f0f0f0")));
    expect(prepared).toEqual({
      file,
      objectUrl: "blob:prepared-1",
      width: 1600,
      height: 1100,
      sampledColour: "#f0f0f0",
    });
  });
});

describe("averageColour", () => {
  const pixels = (...rgba: number[][]) => Uint8ClampedArray.from(rgba.flat());

  it.each([
    ["a uniform opaque image is its own colour", pixels([18, 52, 86, 255], [18, 52, 86, 255]), "#123456"],
    ["a fully transparent image is the default background", pixels([255, 255, 255, 0], [9, 9, 9, 0]), "#171924"],
    ["alpha below 0.2 everywhere counts nothing", pixels([255, 0, 0, 50], [0, 255, 0, 50]), "#171924"],
    ["alpha exactly at 51 (0.2) counts", pixels([200, 100, 50, 51]), "#c86432"],
    ["pixels are weighted by alpha", pixels([255, 0, 0, 255], [0, 0, 255, 85]), "#bf0040"],
    ["halves round up", pixels([0, 0, 0, 255], [1, 3, 255, 255]), "#010280"],
    ["no pixels at all", pixels(), "#171924"],
  ])("%s", (_name, data, expected) => {
    expect(averageColour(data)).toBe(expected);
  });
});
