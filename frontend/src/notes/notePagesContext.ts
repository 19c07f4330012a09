import { createContext, useContext } from "react";
import type { NotePageDto } from "../client/types";

/** The page list and the way to open a page, for the editor, page links and widgets inside the module. */
export interface NotePagesContextValue {
  pages: readonly NotePageDto[];
  openPage: (uuid: string | null) => void;
}

export const NotePagesContext = createContext<NotePagesContextValue>({ pages: [], openPage: () => {} });

export const useNotePages = (): NotePagesContextValue => useContext(NotePagesContext);
