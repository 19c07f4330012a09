// The longest wait between two frames of a page while an element is shown:
// how long the page was held (and painted nothing) during work it shows a
// line for.
import type { Page } from "playwright-core";

/** Starts watching the frames of `page` while `selector` matches. */
export async function watchFrameGaps(page: Page, selector: string): Promise<void> {
  await page.evaluate((selector) => {
    const w = window as unknown as { __gaps: { last: number; longest: number; on: boolean } };
    w.__gaps = { last: performance.now(), longest: 0, on: true };
    // only frames that both show the element count: what comes before or after is other work
    const shown = () => document.querySelector(selector) !== null;
    let was = shown();
    const tick = (now: number) => {
      const is = shown();
      if (was && is) w.__gaps.longest = Math.max(w.__gaps.longest, now - w.__gaps.last);
      was = is;
      w.__gaps.last = now;
      if (w.__gaps.on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }, selector);
}

/** Stops the watch and answers the longest gap in milliseconds. */
export function longestFrameGap(page: Page): Promise<number> {
  return page.evaluate(() => {
    const w = window as unknown as { __gaps: { longest: number; on: boolean } };
    w.__gaps.on = false;
    return w.__gaps.longest;
  });
}
