import { asList } from "../../client/answerShape";
import { getClient } from "../../client/getClient";
import type { CalyraClient } from "../../client/client";
import { useLiveValue } from "../../client/liveQuery";
import type { EntityTagDto, NoteTagDto } from "../../client/types";

const fetchTags = (client: CalyraClient) => client.listNoteTags().then(asList);
const fetchEntityTags = (client: CalyraClient) => client.listEntityTags().then(asList);
const NONE: never[] = [];

/** The tags, in their order; empty until the first answer, and kept as they were when a read fails. */
export function useNoteTags(): NoteTagDto[] {
  return useLiveValue<NoteTagDto[]>(getClient(), fetchTags, NONE);
}

/** The tags, or null until the first answer arrived. */
export function useNoteTagsOnceRead(): NoteTagDto[] | null {
  return useLiveValue<NoteTagDto[] | null>(getClient(), fetchTags, null);
}

/** Every entity-tag link; empty until the first answer. */
export function useEntityTags(): EntityTagDto[] {
  return useLiveValue<EntityTagDto[]>(getClient(), fetchEntityTags, NONE);
}
