// What the desktop window says about a page it had to start again: when its
// web process ended (a crash, the memory limit) it loads the interface anew
// and marks the new page "reloaded", or "again" when that happened twice
// within a minute, so that a page which keeps stopping is not loaded round
// and round.
import { useState } from "react";
import { pageStoppedMark } from "../../client/bridge";

export const PAGE_RELOADED_TEXT = "The window's page stopped and was reloaded.";
export const PAGE_STOPPED_AGAIN_TEXT =
  "The window's page stopped twice within a minute, so it was not started again on its own.";

/** Stands in for the interface after a second stop: the error screen around it shows why. */
export function PageStoppedAgain(): never {
  throw new Error(PAGE_STOPPED_AGAIN_TEXT);
}

/** The short notice on a page the window reloaded, until it is closed. */
export function PageReloadedNotice() {
  const [shown, setShown] = useState(() => pageStoppedMark() === "reloaded");
  if (!shown) return null;
  return (
    <div
      role="status"
      data-testid="page-reloaded"
      className="fixed bottom-4 left-1/2 z-[900] flex max-w-[calc(100vw-2rem)] -translate-x-1/2 items-center gap-3 rounded-xl border bg-popover px-4 py-3 text-sm text-popover-foreground shadow-lg"
    >
      <span>{PAGE_RELOADED_TEXT}</span>
      <button
        type="button"
        aria-label="Close"
        onClick={() => setShown(false)}
        className="rounded-md px-2 py-1 text-muted-foreground hover:bg-accent hover:text-accent-foreground"
      >
        ✕
      </button>
    </div>
  );
}
