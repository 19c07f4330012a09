import { useCallback } from "react";
import type { CalyraClient } from "../client/client";
import { useLiveQuery } from "../client/liveQuery";
import type { NotePageDto, NotePageTagDto } from "../client/types";
import { asList } from "../client/answerShape";
import { isImporting } from "./markdown/unfinished";

const NO_PAGES: NotePageDto[] = [];
const NO_LINKS: NotePageTagDto[] = [];


/**
 * The live note pages and page-tag links; a failed load keeps the previous
 * lists. A page that an import is still filling is left out until it is
 * whole.
 */
export function useNotesData(client: CalyraClient): { pages: NotePageDto[]; pageTags: NotePageTagDto[] } {
  const fetchPages = useCallback(
    () =>
      client
        .listNotePages()
        .then(asList)
        .then((pages) => pages.filter((page) => !isImporting(page.uuid))),
    [client],
  );
  const fetchLinks = useCallback(() => client.listNotePageTags().then(asList), [client]);
  const pages = useLiveQuery(client, fetchPages, NO_PAGES, "notes/pages");
  const pageTags = useLiveQuery(client, fetchLinks, NO_LINKS, "notes/page-tags");
  return { pages, pageTags };
}
