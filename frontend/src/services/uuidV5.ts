// Name-based UUIDs (version 5, SHA-1): every device of an account derives the
// same uuid for the same name, so things such as the notes Inbox made on two
// devices before a sync end up as one.

const HEX = /^[0-9a-f]{32}$/;

function namespaceBytes(namespace: string): Uint8Array {
  const hex = namespace.replace(/-/g, "").toLowerCase();
  if (!HEX.test(hex)) throw new Error(`Not a UUID: ${namespace}`);
  const bytes = new Uint8Array(16);
  for (let i = 0; i < 16; i++) bytes[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16);
  return bytes;
}

/** The version-5 UUID of `name` in `namespace`, lower case with hyphens. */
export async function uuidV5(namespace: string, name: string): Promise<string> {
  const ns = namespaceBytes(namespace);
  const text = new TextEncoder().encode(name);
  const input = new Uint8Array(ns.length + text.length);
  input.set(ns);
  input.set(text, ns.length);
  const hash = new Uint8Array(await crypto.subtle.digest("SHA-1", input));
  const bytes = hash.slice(0, 16);
  bytes[6] = (bytes[6] & 0x0f) | 0x50;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
