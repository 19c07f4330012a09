import { TagDot } from "./TagDot";
import { TEXT } from "./texts";
import type { ViewFilter } from "./viewFilter";

export interface ChipTag {
  uuid: string;
  name: string;
  color: string | null;
}

/** A filter as chips: the included tags, then the excluded ones as "!" and the name in red; a deleted tag reads "?". */
export function FilterChips({ filter, tags }: { filter: ViewFilter; tags: readonly ChipTag[] }) {
  const byUuid = new Map(tags.map((t) => [t.uuid, t] as const));
  return (
    <>
      {filter.include.map((uuid) => (
        <span key={`+${uuid}`} className="inline-flex max-w-40 items-center gap-1 rounded-full border px-2 py-0.5 text-xs">
          <TagDot color={byUuid.get(uuid)?.color} />
          <span className="truncate">{byUuid.get(uuid)?.name ?? TEXT.missingTag}</span>
        </span>
      ))}
      {filter.exclude.map((uuid) => (
        <span key={`!${uuid}`} className="inline-flex max-w-40 items-center rounded-full border border-destructive/40 px-2 py-0.5 text-xs text-destructive">
          <span className="truncate">!{byUuid.get(uuid)?.name ?? TEXT.missingTag}</span>
        </span>
      ))}
    </>
  );
}
