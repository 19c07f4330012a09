// The colours tags are drawn in.

export const TAG_PALETTE = [
  "#e8590c", // orange
  "#1a73e8", // blue
  "#40c057", // green
  "#f08c00", // amber
  "#e64980", // pink
  "#7950f2", // violet
  "#12b886", // teal
  "#fa5252", // red
  "#4263eb", // indigo
  "#74b816", // lime
] as const;

/** How a tag without a colour is drawn. */
export const NO_TAG_COLOR = "var(--muted-foreground, #888)";

/**
 * The colour for a new tag: the palette colour fewest existing tags have
 * (compared as exact text), the earliest on a tie.
 */
export function newTagColor(existing: readonly (string | null | undefined)[]): string {
  const counts = TAG_PALETTE.map((color) => existing.filter((c) => c === color).length);
  const least = Math.min(...counts);
  return TAG_PALETTE[counts.indexOf(least)];
}

/** The colour to draw a tag in. */
export function tagColor(color: string | null | undefined): string {
  return color ? color : NO_TAG_COLOR;
}
