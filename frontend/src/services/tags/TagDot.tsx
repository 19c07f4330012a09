import { tagColor } from "./tagColor";

/** The small round mark of a tag's colour. */
export function TagDot({ color, className = "" }: { color: string | null | undefined; className?: string }) {
  return <span aria-hidden className={`inline-block size-2 shrink-0 rounded-full ${className}`} style={{ background: tagColor(color) }} />;
}
