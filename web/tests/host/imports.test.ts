// The host is the base of the page: it takes the bridge's records and the pure routines, and the
// feature folders take it, never the other way round.
import { describe, expect, it } from "vitest";

const hostFiles = import.meta.glob<string>("../../src/host/*.ts", { query: "?raw", import: "default", eager: true });

describe("the host's imports", () => {
  it.each(Object.entries(hostFiles))("%s imports only the bridge, the pure routines and the host", (_file, text) => {
    const sources = [...text.matchAll(/^import\b[^;]*?from "([^"]+)";/gms)].map((match) => match[1]);
    expect(sources.filter((source) => !/^(\.\.\/(bridge|lib)\/|\.\/)/.test(source!))).toEqual([]);
  });
});
