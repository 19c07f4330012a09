import { useMemo } from "react";
import { getClient } from "../../client/getClient";
import { TagMenu, type TagMenuAnchor } from "./TagMenu";
import { useEntityTags, useNoteTags } from "./useTags";

export interface EntityTagMenuProps {
  entityKind: string;
  entityUuid: string;
  anchor: TagMenuAnchor;
  onClose: () => void;
  align?: "left" | "right";
  /** "toggle" (the default) stays open and removes checked tags; "pick" adds one tag and closes */
  mode?: "toggle" | "pick";
}

/** The tag menu for one item that carries entity tags (a list, task, event, project…). */
export function EntityTagMenu({ entityKind, entityUuid, anchor, onClose, align, mode = "toggle" }: EntityTagMenuProps) {
  const tags = useNoteTags();
  const links = useEntityTags();
  const assigned = useMemo(
    () => new Set(links.filter((l) => l.entityKind === entityKind && l.entityUuid === entityUuid).map((l) => l.tagUuid)),
    [links, entityKind, entityUuid],
  );
  const client = getClient();
  return (
    <TagMenu
      tags={tags}
      assigned={assigned}
      anchor={anchor}
      align={align}
      onClose={onClose}
      onAssign={(tag) => client.addEntityTag(entityKind, entityUuid, tag)}
      onRemove={mode === "toggle" ? (tag) => client.removeEntityTag(entityKind, entityUuid, tag) : undefined}
      onCreate={(name, color) => client.addNoteTag(name, color)}
    />
  );
}
