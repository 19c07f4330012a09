import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FIRST_PAINT_MARK, markFirstPaint, resetFirstPaintForTests } from "./firstPaint";

let frames: FrameRequestCallback[] = [];
const runFrame = () => {
  const due = frames;
  frames = [];
  due.forEach((f) => f(0));
};
const marks = () => performance.getEntriesByName(FIRST_PAINT_MARK).length;

beforeEach(() => {
  frames = [];
  resetFirstPaintForTests();
  performance.clearMarks();
  vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => frames.push(f));
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete (window as { webkit?: unknown }).webkit;
});

describe("first paint mark", () => {
  it.each([
    [0, 0],
    [1, 0],
    [2, 1],
    [3, 1],
  ])("after %i frames there are %i marks", (count, expected) => {
    markFirstPaint();
    for (let i = 0; i < count; i++) runFrame();
    expect(marks()).toBe(expected);
  });

  it("is set once per page however many screens ask", () => {
    markFirstPaint();
    runFrame();
    markFirstPaint();
    runFrame();
    runFrame();
    runFrame();
    expect(marks()).toBe(1);
  });

  it("is announced to a shell that listens, once", () => {
    const postMessage = vi.fn();
    (window as { webkit?: unknown }).webkit = { messageHandlers: { qiroFirstPaint: { postMessage } } };
    markFirstPaint();
    markFirstPaint();
    runFrame();
    expect(postMessage).not.toHaveBeenCalled();
    runFrame();
    expect(postMessage).toHaveBeenCalledTimes(1);
  });

  it("still marks when the announcement throws", () => {
    (window as { webkit?: unknown }).webkit = {
      messageHandlers: {
        qiroFirstPaint: {
          postMessage() {
            throw new Error("gone");
          },
        },
      },
    };
    markFirstPaint();
    runFrame();
    expect(() => runFrame()).not.toThrow();
    expect(marks()).toBe(1);
  });
});
