import { useCallback, useEffect, useRef, useState } from "react";
import type { Banner } from "./mailbox";
import { BANNER_MS } from "./texts";

/** A banner that disappears BANNER_MS after it is shown; a new one restarts the time. */
export function useBanner(): { banner: Banner | null; showBanner(banner: Banner): void } {
  const [banner, setBanner] = useState<Banner | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const showBanner = useCallback((next: Banner) => {
    if (timer.current) clearTimeout(timer.current);
    setBanner(next);
    timer.current = setTimeout(() => {
      timer.current = null;
      setBanner(null);
    }, BANNER_MS);
  }, []);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  return { banner, showBanner };
}
