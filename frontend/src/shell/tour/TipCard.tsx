import { Lightbulb, X } from "lucide-react";
import { DocsLink } from "../../client/links";
import type { Tip } from "./steps";
import { TEXT } from "./texts";

/** One occasional tip: bottom right on wide screens, along the bottom on narrow ones. */
export function TipCard({ tip, narrow, onGotIt, onDismiss }: { tip: Tip; narrow: boolean; onGotIt(): void; onDismiss(): void }) {
  // narrow: above the tab bar, which stays usable under the tip
  const place = narrow ? "inset-x-3 bottom-14" : "bottom-4 right-4 w-80";
  return (
    <aside
      role="note"
      aria-label={TEXT.tipLabel}
      data-testid="tip-card"
      className={`fixed z-40 flex gap-3 rounded-xl border bg-popover p-4 text-popover-foreground shadow-lg ${place}`}
    >
      <Lightbulb aria-hidden className="mt-0.5 size-5 shrink-0 text-amber-500" />
      <div className="min-w-0 flex-1 space-y-1.5">
        <h2 className="text-sm font-semibold">{tip.title}</h2>
        <p className="text-sm text-muted-foreground">{tip.body}</p>
        <div className="flex flex-wrap items-center gap-3 pt-1">
          <button
            type="button"
            className="rounded-md bg-primary px-3 py-1 text-sm font-medium text-primary-foreground hover:opacity-90 focus-visible:outline-2 focus-visible:outline-offset-2"
            onClick={onGotIt}
          >
            {TEXT.gotIt}
          </button>
          {tip.docs && <DocsLink slug={tip.docs} label={TEXT.learnMore} className="text-sm underline underline-offset-2" />}
        </div>
      </div>
      <button
        type="button"
        aria-label={TEXT.dismissTip}
        className="-m-1 self-start rounded-md p-1 text-muted-foreground hover:bg-accent focus-visible:outline-2"
        onClick={onDismiss}
      >
        <X aria-hidden className="size-4" />
      </button>
    </aside>
  );
}
