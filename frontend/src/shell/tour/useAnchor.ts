import { useEffect, useState } from "react";
import { moved, type Box } from "./placement";
import { ANCHOR_WAIT_MS } from "./texts";

export interface AnchorSearch {
  rect: Box | null;
  /** The anchor stayed missing for the whole wait: show the card centred. */
  gaveUp: boolean;
}

function rectOf(name: string): Box | null {
  const el = document.querySelector(`[data-tour="${CSS.escape(name)}"]`);
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

/** Looks for the `data-tour` anchor on every animation frame and follows its rectangle. */
export function useAnchor(name: string | null): AnchorSearch {
  const [search, setSearch] = useState<AnchorSearch>({ rect: null, gaveUp: false });
  useEffect(() => {
    setSearch({ rect: null, gaveUp: false });
    if (name === null) return;
    const started = performance.now();
    let last: Box | null = null;
    let gaveUp = false;
    let frame = 0;
    const look = () => {
      const rect = rectOf(name);
      const late = !rect && !gaveUp && performance.now() - started >= ANCHOR_WAIT_MS;
      if (late) gaveUp = true;
      if (rect) gaveUp = false;
      if (moved(last, rect) || late) {
        last = rect;
        setSearch({ rect, gaveUp });
      }
      frame = requestAnimationFrame(look);
    };
    look();
    return () => cancelAnimationFrame(frame);
  }, [name]);
  return search;
}
