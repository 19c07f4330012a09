// The short codes typed after "f " to pick a tag filter in the palette.

/** What a typed text or a tag name is compared by: trimmed, single spaces, lower case. */
export function normalise(text: string): string {
  return text.trim().replace(/\s+/g, " ").toLowerCase();
}

/**
 * One code per entry of `keys` (whose first entry is "all"): the first gets
 * "a"; each other its shortest prefix that is not "a", does not end with a
 * space and begins no other entry, else its whole key.
 */
export function tagCodes(keys: readonly string[]): string[] {
  return keys.map((key, index) => {
    if (index === 0) return "a";
    for (let length = 1; length <= key.length; length++) {
      const prefix = key.slice(0, length);
      if (prefix === "a" || prefix.endsWith(" ")) continue;
      if (keys.every((other, j) => j === index || !other.startsWith(prefix))) return prefix;
    }
    return key;
  });
}
