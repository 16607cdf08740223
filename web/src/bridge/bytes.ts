// The bridge carries bytes as arrays of numbers 0 to 255, in both directions.

/** The blob's bytes as the shell takes them. */
export async function byteList(blob: Blob): Promise<number[]> {
  return Array.from(new Uint8Array(await blob.arrayBuffer()));
}

/** Bytes from the shell as a blob of the MIME type, never as an encoded text. */
export function byteListBlob(bytes: readonly number[], mime: string): Blob {
  return new Blob([Uint8Array.from(bytes)], { type: mime });
}
