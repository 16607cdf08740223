// Theme libraries planted in a home of their own, for the benchmarks and the README's pictures: web
// themes written in the library's own layout, as an install leaves them; local themes saved through
// the IPC harness, as the studio saves them; PNG artwork drawn here; folders dated into list order.
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, utimesSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";

const WIDTH = 640;
const HEIGHT = 360;

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

/**
 * An 8-bit RGB PNG of `width` by `height` pixels; `fillRow(row, y)` writes row y's pixels (three
 * bytes each) into `row`. `level` is the deflate level of the image data.
 */
export function rgbPng(width, height, fillRow, level = 6) {
  const rows = [];
  for (let y = 0; y < height; y += 1) {
    const row = Buffer.alloc(1 + width * 3);
    fillRow(row.subarray(1), y);
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows), { level })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/** A diagonal gradient whose colours depend on `seed`. */
export function gradientPng(seed) {
  return rgbPng(WIDTH, HEIGHT, (row, y) => {
    for (let x = 0; x < WIDTH; x += 1) {
      row[x * 3] = (seed * 37 + x / 3) & 0xff;
      row[1 + x * 3] = (seed * 91 + y / 2) & 0xff;
      row[2 + x * 3] = (seed * 53 + (x + y) / 4) & 0xff;
    }
  });
}

const hex = (n) => `#${n.toString(16).padStart(6, "0")}`;

function draft(i) {
  const accent = hex((0x4e8fd0 + i * 0x1f2f3f) & 0xffffff);
  return {
    revision: 1,
    name: `本地主题 ${i + 1}`,
    eyebrow: "专属主题",
    headline: "我们该构建什么？",
    description: "用代码创造无限可能",
    focusX: 0.5,
    focusY: 0.5,
    safeArea: "left",
    palette: {
      appearance: "dark",
      accent,
      surface: "#14161f",
      surfaceMuted: "#1c1f2b",
      text: "#f4f6fb",
      textMuted: "#a3a9bb",
      border: "#3a4160",
    },
  };
}

function webManifest({ id, name, png, width, height, appearance }) {
  return {
    schemaVersion: 1,
    id,
    name,
    author: { name: "Mira Chen", url: "https://themes.example/mira" },
    license: { name: "CC BY 4.0", redistributionAllowed: true },
    artwork: {
      url: `https://cdn.themes.example/${id}.png`,
      mime: "image/png",
      bytes: png.length,
      width,
      height,
      sha256: createHash("sha256").update(png).digest("hex"),
    },
    appearance,
    visualPreset: "immersive-gallery",
    art: { focusX: 0.3, focusY: 0.7, portraitFocusX: 0.5, portraitFocusY: 0.25, safeArea: "left", taskMode: "focus" },
    compatibility: { platforms: ["macos", "windows"], minDesktopVersion: "0.2.4", engineRevision: "a1b2c3d" },
  };
}

/**
 * Writes a web theme into the library directory `themes` as an install leaves it; `png` is its
 * artwork, of `width` by `height` pixels (640 by 360 unless given).
 */
export function plantWebTheme(themes, { id, name, png, width = WIDTH, height = HEIGHT, appearance = "dark" }) {
  mkdirSync(join(themes, id), { recursive: true });
  writeFileSync(join(themes, id, "background.png"), png);
  const manifest = webManifest({ id, name, png, width, height, appearance });
  writeFileSync(join(themes, id, "manifest.json"), JSON.stringify(manifest, null, 2));
}

/**
 * Runs the IPC harness `harness` with the resource directory `resources` on the home `home`:
 * `calls` ({cmd, args} each) in one run; answers what each call resolved to, in the calls' order.
 */
export function runHarness({ home, harness, resources, calls }) {
  const run = spawnSync(harness, ["--resources", resources], {
    input: calls.map((call) => `${JSON.stringify(call)}\n`).join(""),
    env: { ...process.env, HOME: home },
    maxBuffer: 1 << 26,
  });
  if (run.status !== 0) throw new Error(`the IPC harness failed: ${run.stderr}`);
  const answers = [];
  for (const line of run.stdout.toString().split("\n").filter(Boolean)) {
    const answer = JSON.parse(line);
    if (answer.resolve === undefined) throw new Error(`${calls[answer.id - 1].cmd} failed: ${line}`);
    answers[answer.id - 1] = answer.resolve;
  }
  return answers;
}

/**
 * Dates the theme folders of `ids` in the library directory `themes` one minute apart, the first
 * the newest, so that the library lists them in this order.
 */
export function dateInOrder(themes, ids) {
  const now = Date.now() / 1000;
  ids.forEach((id, i) => utimesSync(join(themes, id), now - 60 * i, now - 60 * i));
}

/**
 * Plants `count` themes with distinct artwork into the library of `home` (its application data
 * directory `dataDir`) through the IPC harness `harness` run with the resource directory
 * `resources`: every other one local, the rest web themes, the first the newest. Answers the
 * theme ids in list order.
 */
export function plantLibrary({ home, dataDir, harness, resources, count = 50 }) {
  const themes = join(dataDir, "themes");
  mkdirSync(themes, { recursive: true });
  const order = []; // theme ids, index = position in the list (0 = newest)
  const calls = [];
  const localAt = [];
  for (let i = 0; i < count; i += 1) {
    const png = gradientPng(i + 1);
    if (i % 2 === 0) {
      calls.push({ cmd: "save_local_theme", args: { draft: draft(i), imageBytes: [...png] } });
      localAt.push(i);
      order.push(null);
    } else {
      const id = `web-theme-${String(i + 1).padStart(2, "0")}`;
      plantWebTheme(themes, { id, name: `Web Theme ${i + 1}`, png, appearance: i % 4 === 1 ? "light" : "dark" });
      order.push(id);
    }
  }
  runHarness({ home, harness, resources, calls }).forEach((saved, k) => {
    order[localAt[k]] = saved.id;
  });
  dateInOrder(themes, order);
  return order;
}
