import { useEffect, useState } from "react";
import { downloadLinks, NO_LINKS, type DownloadLinks, type FeedState } from "./links";

export const FEED_PATH = "/releases/latest.json";

/**
 * The release feed on the page's own origin, read once past the browser's
 * cache. A refused answer, no answer or unreadable JSON all count as failed;
 * the desktop window's origin serves no feed, so there it always fails.
 */
export function useReleaseFeed(): { state: FeedState; links: DownloadLinks } {
  const [feed, setFeed] = useState<{ state: FeedState; links: DownloadLinks }>({ state: "loading", links: NO_LINKS });
  useEffect(() => {
    let shown = true;
    (async () => {
      const response = await fetch(FEED_PATH, { cache: "no-store" });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      return downloadLinks(await response.json());
    })().then(
      (links) => shown && setFeed({ state: "loaded", links }),
      () => shown && setFeed({ state: "failed", links: NO_LINKS }),
    );
    return () => {
      shown = false;
    };
  }, []);
  return feed;
}
