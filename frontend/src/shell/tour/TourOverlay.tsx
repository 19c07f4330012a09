import * as Dialog from "@radix-ui/react-dialog";
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { useLocation } from "react-router";
import { DocsLink } from "../../client/links";
import { moduleForPath } from "../kit/modules";
import { useShell } from "../kit/shellContext";
import { placeCard } from "./placement";
import { anchorOf, stepsFor } from "./steps";
import { CARD_GAP, SPOTLIGHT_PAD, TEXT } from "./texts";
import { useAnchor } from "./useAnchor";

const DIM = "rgba(0, 0, 0, 0.5)";

/** The tour: a spotlight on each step's anchor and the step's card. */
export function TourOverlay({ onFinish }: { onFinish(): void }) {
  const shell = useShell();
  const { pathname } = useLocation();
  const narrow = shell.narrow;
  const steps = stepsFor(narrow);
  const [index, setIndex] = useState(0);
  const step = steps[Math.min(index, steps.length - 1)];
  const last = index >= steps.length - 1;
  const shownModule = moduleForPath(pathname)?.id ?? null;
  const moduleShown = !step.module || step.module === shownModule;

  const { openModule, openDrawer, closeDrawer } = shell;
  useEffect(() => {
    if (step.module && step.module !== shownModule) openModule(step.module);
  }, [step.module, shownModule, openModule]);

  useEffect(() => {
    if (!moduleShown || !narrow) return;
    if (step.id === "rail") openDrawer();
    else closeDrawer();
    // the shell's callbacks are rebuilt every render; the step decides
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [step.id, moduleShown, narrow]);

  const anchorName = moduleShown ? anchorOf(step, narrow) : null;
  const { rect, gaveUp } = useAnchor(anchorName);
  const waiting = anchorName !== null && !rect && !gaveUp;
  const centred = !rect;

  const next = () => (last ? onFinish() : setIndex((i) => i + 1));
  const back = () => setIndex((i) => Math.max(0, i - 1));

  // a state, not a ref: the portal mounts the card after this component's first layout pass
  const [card, setCard] = useState<HTMLDivElement | null>(null);
  const nextButton = useRef<HTMLButtonElement>(null);
  const [position, setPosition] = useState<CSSProperties | null>(null);
  useLayoutEffect(() => {
    if (waiting) {
      setPosition(null);
      return;
    }
    if (narrow) {
      setPosition({ left: CARD_GAP, right: CARD_GAP, bottom: CARD_GAP });
      return;
    }
    const el = card;
    if (!el) return;
    const size = { width: el.offsetWidth, height: el.offsetHeight };
    const view = { width: window.innerWidth, height: window.innerHeight };
    if (centred) {
      setPosition({ left: Math.max(8, (view.width - size.width) / 2), top: Math.max(8, (view.height - size.height) / 2) });
    } else {
      setPosition(placeCard(rect, size, view));
    }
  }, [card, waiting, narrow, centred, rect, step.id]);

  useEffect(() => {
    if (position) nextButton.current?.focus();
  }, [position, step.id]);

  const spotlight: CSSProperties | null = rect
    ? {
        left: rect.left - SPOTLIGHT_PAD,
        top: rect.top - SPOTLIGHT_PAD,
        width: rect.width + 2 * SPOTLIGHT_PAD,
        height: rect.height + 2 * SPOTLIGHT_PAD,
        boxShadow: `0 0 0 9999px ${DIM}`,
      }
    : null;

  return (
    <Dialog.Root open modal>
      <Dialog.Portal>
        {spotlight ? (
          <div data-testid="tour-spotlight" aria-hidden className="pointer-events-none fixed z-[60] rounded-lg" style={spotlight} />
        ) : (
          <div data-testid="tour-backdrop" aria-hidden className="fixed inset-0 z-[60]" style={{ background: DIM }} />
        )}
        <Dialog.Content
          ref={setCard}
          aria-describedby={undefined}
          data-testid="tour-card"
          className="fixed z-[61] w-[22rem] max-w-[calc(100vw-24px)] space-y-3 rounded-xl border bg-popover p-5 text-popover-foreground shadow-xl outline-none"
          style={{ ...(position ?? { left: 0, top: 0 }), visibility: position ? "visible" : "hidden", ...(narrow ? { width: "auto", maxWidth: "none" } : {}) }}
          onOpenAutoFocus={(e) => e.preventDefault()}
          onPointerDownOutside={(e) => e.preventDefault()}
          onInteractOutside={(e) => e.preventDefault()}
          onEscapeKeyDown={(e) => {
            e.preventDefault();
            onFinish();
          }}
          onKeyDown={(e) => {
            if (e.key === "ArrowRight") {
              e.preventDefault();
              next();
            } else if (e.key === "ArrowLeft") {
              e.preventDefault();
              back();
            }
          }}
        >
          <Dialog.Title className="text-base font-semibold">{step.title}</Dialog.Title>
          <p className="text-sm text-muted-foreground">{step.body}</p>
          {step.docs && <DocsLink slug={step.docs} label={TEXT.learnMore} className="inline-block text-sm underline underline-offset-2" />}
          <div className="flex items-center gap-2 pt-1">
            <span className="text-xs tabular-nums text-muted-foreground" data-testid="tour-counter">
              {index + 1} / {steps.length}
            </span>
            <span className="flex-1" />
            {!last && (
              <button type="button" className="rounded-md px-2.5 py-1.5 text-sm text-muted-foreground hover:bg-accent focus-visible:outline-2" onClick={onFinish}>
                {TEXT.skip}
              </button>
            )}
            {index > 0 && (
              <button type="button" className="rounded-md border px-2.5 py-1.5 text-sm hover:bg-accent focus-visible:outline-2" onClick={back}>
                {TEXT.back}
              </button>
            )}
            <button
              ref={nextButton}
              type="button"
              className="rounded-md bg-primary px-3 py-1.5 text-sm font-medium text-primary-foreground hover:opacity-90 focus-visible:outline-2 focus-visible:outline-offset-2"
              onClick={next}
            >
              {last ? TEXT.done : TEXT.next}
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
