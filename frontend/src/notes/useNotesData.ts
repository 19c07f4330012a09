import { useCallback } from "react";
import type { CalyraClient } from "../client/client";
import { useLiveQuery } from "../client/liveQuery";
import type { NotePageDto, NotePageTagDto } from "../client/types";

const NO_PAGES: NotePageDto[] = [];
const NO_LINKS: NotePageTagDto[] = [];

// an answer that is not a list counts as a failed read: the previous list stays
const asList = <T,>(answer: T[]): T[] => {
  if (!Array.isArray(answer)) throw new Error("not a list");
  return answer;
};

/** The live note pages and page-tag links; a failed load keeps the previous lists. */
export function useNotesData(client: CalyraClient): { pages: NotePageDto[]; pageTags: NotePageTagDto[] } {
  const fetchPages = useCallback(() => client.listNotePages().then(asList), [client]);
  const fetchLinks = useCallback(() => client.listNotePageTags().then(asList), [client]);
  const pages = useLiveQuery(client, fetchPages, NO_PAGES, "notes/pages");
  const pageTags = useLiveQuery(client, fetchLinks, NO_LINKS, "notes/page-tags");
  return { pages, pageTags };
}
