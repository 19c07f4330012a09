import { useEffect, useRef, useState } from "react";
import type { SearchHitDto } from "../client/types";

export const SEARCH_DELAY_MS = 150;

export interface SearchState {
  hits: SearchHitDto[];
  /** the text whose answer (or failure) is shown; null before any */
  answeredFor: string | null;
}

const NONE: SearchState = { hits: [], answeredFor: null };

/**
 * Searches `text` once it has rested for 150 ms. Blank text clears the hits;
 * a failure clears them too; an answer overtaken by a later search is dropped.
 */
export function useSearchHits(text: string, search: (query: string) => Promise<SearchHitDto[]>): SearchState {
  const [state, setState] = useState<SearchState>(NONE);
  const sent = useRef(0);
  const latestSearch = useRef(search);
  latestSearch.current = search;
  useEffect(() => {
    const timer = setTimeout(() => {
      const ticket = ++sent.current;
      if (text.trim() === "") {
        setState(NONE);
        return;
      }
      const settle = (hits: SearchHitDto[]) => {
        if (ticket === sent.current) setState({ hits, answeredFor: text });
      };
      latestSearch.current(text).then(
        (hits) => settle(Array.isArray(hits) ? hits : []),
        () => settle([]),
      );
    }, SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [text]);
  return state;
}
