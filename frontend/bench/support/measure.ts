// Figures of the interface's benchmarks. Times on a shared machine are
// noisy, so every case is a ratio of two sides measured in one run of the
// same browser, each side the median of a few tries.
import type { Page } from "playwright-core";

export const median = (values: readonly number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

/** The value below which `share` of `values` lie (nearest rank). */
export const percentile = (values: readonly number[], share: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(share * sorted.length) - 1))];
};

export interface Figure {
  name: string;
  large: number;
  small: number;
  ratio: number;
  target: number;
  met: boolean;
}

export const figures: Figure[] = [];

/** Prints one case: its two sides, their ratio and the target the ratio must stay under. */
export function report(name: string, large: number, small: number, target: number, unit = "ms"): Figure {
  const ratio = large / Math.max(small, 0.001);
  const figure = { name, large, small, ratio, target, met: ratio <= target };
  figures.push(figure);
  console.log(
    `${name}: ${ratio.toFixed(2)}× (target ≤ ${target}×) ${figure.met ? "ok" : "MISSED"}  [${large.toFixed(1)} ${unit} ÷ ${small.toFixed(1)} ${unit}]`,
  );
  return figure;
}

/** Runs `measure` `tries` times and gives the median. */
export async function medianOf(tries: number, measure: () => Promise<number>): Promise<number> {
  const values: number[] = [];
  for (let i = 0; i < tries; i++) values.push(await measure());
  return median(values);
}

/** The page's time of the frame after the one that first shows `done` true (checked every frame). */
type PaintedWhen = (done: string) => Promise<number>;
interface Probes {
  __paintedWhen?: PaintedWhen;
}

/** Installs `window.__paintedWhen` in the page once. */
async function installProbe(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as Probes;
    if (w.__paintedWhen) return;
    w.__paintedWhen = (done) =>
      new Promise<number>((resolve, reject) => {
        const holds = new Function(`return (${done})`) as () => boolean;
        const stop = setTimeout(() => reject(new Error(`never saw ${done}`)), 120_000);
        const frame = () => {
          if (!holds()) {
            requestAnimationFrame(frame);
            return;
          }
          // this frame paints the change; the next one starts after it
          requestAnimationFrame(() => {
            clearTimeout(stop);
            resolve(performance.now());
          });
        };
        requestAnimationFrame(frame);
      });
  });
}

/** Time from running `act` in the page to the first frame painted after `done` holds. */
export async function timeToPaint(page: Page, act: string, done: string): Promise<number> {
  await installProbe(page);
  return page.evaluate(
    ({ act, done }) => {
      const start = performance.now();
      const painted = (window as unknown as Probes).__paintedWhen!(done);
      (new Function(act) as () => void)();
      return painted.then((at) => at - start);
    },
    { act, done },
  );
}

/**
 * Runs `setup` in the page (a function body given `paintedWhen`, returning
 * a promise), then `act` from outside, and gives what the promise gives.
 */
export async function measureInPage<T>(page: Page, setup: string, done: string, act: () => Promise<void>): Promise<T> {
  await installProbe(page);
  await page.evaluate(
    ({ setup, done }) => {
      const w = window as unknown as Probes & { __measured: Promise<unknown> };
      w.__measured = (new Function("paintedWhen", "done", setup) as (p: PaintedWhen, d: string) => Promise<unknown>)(w.__paintedWhen!, done);
    },
    { setup, done },
  );
  await act();
  return page.evaluate(() => (window as unknown as { __measured: Promise<unknown> }).__measured) as Promise<T>;
}

/**
 * Scrolls the element matched by `selector` from top to bottom, `step`
 * pixels a frame, and gives every frame's duration and the whole time.
 */
export async function scrollThrough(page: Page, selector: string, step = 600): Promise<{ frames: number[]; total: number }> {
  return page.evaluate(
    ({ selector, step }) =>
      new Promise<{ frames: number[]; total: number }>((resolve) => {
        const pane = document.querySelector(selector) as HTMLElement;
        pane.scrollTop = 0;
        const frames: number[] = [];
        let last = 0;
        let start = 0;
        const tick = (now: number) => {
          if (last === 0) {
            start = now;
          } else {
            frames.push(now - last);
          }
          last = now;
          if (pane.scrollTop + pane.clientHeight >= pane.scrollHeight - 1 && frames.length > 0) {
            resolve({ frames, total: now - start });
            return;
          }
          pane.scrollTop += step;
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }),
    { selector, step },
  );
}

/** Presses `key` and gives the time from its keydown to the first frame painted after `done` holds. */
export function keyToPaint(page: Page, key: string, done: string): Promise<number> {
  return measureInPage<number>(
    page,
    `return new Promise((resolve) => addEventListener("keydown", (event) => {
       const start = event.timeStamp;
       resolve(paintedWhen(done).then((at) => at - start));
     }, { capture: true, once: true }));`,
    done,
    () => page.keyboard.press(key),
  );
}

/** The payloads of the page's calls of each command from now on, as its bridge posts them. */
export function watchCommands(page: Page): Map<string, unknown[]> {
  const seen = new Map<string, unknown[]>();
  page.on("request", (request) => {
    const path = new URL(request.url()).pathname;
    if (request.method() === "POST" && path.startsWith("/invoke/")) {
      const command = decodeURIComponent(path.slice("/invoke/".length));
      if (!seen.has(command)) seen.set(command, []);
      seen.get(command)!.push(request.postDataJSON());
    }
  });
  return seen;
}

/** How many calls of `command` `seen` holds. */
export const callsOf = (seen: Map<string, unknown[]>, command: string) => seen.get(command)?.length ?? 0;
