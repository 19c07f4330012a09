import { describe, expect, it } from "vitest";
import { startViewportPan } from "./viewportPan";

function fakeWindow() {
  const viewport = Object.assign(new EventTarget(), { offsetTop: 0 });
  const win = Object.assign(new EventTarget(), { visualViewport: viewport, document });
  return { win: win as unknown as Window, viewport };
}

const pan = () => document.documentElement.style.getPropertyValue("--viewport-pan");

describe("viewport pan", () => {
  it.each([
    [0, "0px"],
    [0.6, "0px"],
    [1, "0px"],
    [1.4, "1px"],
    [20.6, "21px"],
  ])("a top offset of %d pans by %s", (offset, expected) => {
    const { win, viewport } = fakeWindow();
    viewport.offsetTop = offset;
    const stop = startViewportPan(win);
    expect(pan()).toBe(expected);
    stop();
  });

  it("recomputes on viewport resize and scroll and on orientation change and focus-out", () => {
    const { win, viewport } = fakeWindow();
    const stop = startViewportPan(win);
    const events: [EventTarget, string][] = [
      [viewport, "resize"],
      [viewport, "scroll"],
      [win, "orientationchange"],
      [win, "focusout"],
    ];
    events.forEach(([target, type], i) => {
      viewport.offsetTop = 10 + i;
      target.dispatchEvent(new Event(type));
      expect(pan()).toBe(`${10 + i}px`);
    });
    stop();
    viewport.offsetTop = 50;
    viewport.dispatchEvent(new Event("scroll"));
    expect(pan()).toBe("13px");
  });

  it("does nothing without a visual viewport", () => {
    document.documentElement.style.removeProperty("--viewport-pan");
    startViewportPan({ visualViewport: null, document } as unknown as Window)();
    expect(pan()).toBe("");
  });
});
