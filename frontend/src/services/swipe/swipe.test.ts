import { describe, expect, it } from "vitest";
import { IDLE, offsetFromRaw, swipeReducer, velocityBetween, type SwipeEvent, type SwipeState } from "./swipe";

// two actions (144 px) in a 360 px row
const config = { actionsWidth: 144, rowWidth: 360 };
const run = (events: SwipeEvent[], from: SwipeState = IDLE) => events.reduce((s, e) => swipeReducer(s, e, config), from);
const drag = (dx: number, velocity = 0): SwipeEvent[] => [
  { type: "down", x: 300, y: 20 },
  { type: "move", x: 300 + dx / 2, y: 20 },
  { type: "move", x: 300 + dx, y: 21 },
  { type: "up", velocity },
];

describe("offsetFromRaw", () => {
  it.each([
    ["right is resisted", 100, 15],
    ["zero", 0, 0],
    ["within the actions", -100, -100],
    ["exactly the actions width", -144, -144],
    ["past the actions a quarter counts", -244, -169],
  ])("%s: %d → %d", (_, raw, offset) => {
    expect(offsetFromRaw(raw, 144)).toBe(offset);
  });
});

describe("swipeReducer", () => {
  it.each([
    ["half the actions width with no speed springs back", drag(-72), "idle", 0],
    ["just over half the actions width opens", drag(-73), "open", -144],
    ["a short fling (velocity −0.4) opens", drag(-20, -0.4), "open", -144],
    ["velocity exactly −0.3 does not open", drag(-20, -0.3), "idle", 0],
    ["a slow swipe over 60 % of the row commits", drag(-217), "committing", -360],
    ["exactly 60 % of the row only opens", drag(-216), "open", -144],
    ["a swipe to the right springs back", drag(80), "idle", 0],
  ])("%s", (_, events, phase, offset) => {
    const s = run(events);
    expect([s.phase, s.offset]).toEqual([phase, offset]);
  });

  it("a vertical move before engaging leaves it idle", () => {
    const s = run([{ type: "down", x: 300, y: 20 }, { type: "move", x: 290, y: 40 }]);
    expect(s.phase).toBe("idle");
  });

  it("a vertical move on an open row keeps it open where it was", () => {
    const open = run(drag(-100));
    const s = run([{ type: "down", x: 100, y: 20 }, { type: "move", x: 95, y: 60 }], open);
    expect([s.phase, s.offset]).toEqual(["open", -144]);
  });

  it("moves within 8 px on both axes stay pending", () => {
    const s = run([{ type: "down", x: 300, y: 20 }, { type: "move", x: 292, y: 28 }]);
    expect(s.phase).toBe("pending");
  });

  it("dragging follows the pointer from the base, resisted past the actions", () => {
    const s = run([{ type: "down", x: 300, y: 20 }, { type: "move", x: 280, y: 20 }, { type: "move", x: 56, y: 20 }]);
    expect([s.phase, s.raw, s.offset]).toEqual(["dragging", -244, -169]);
  });

  it("a tap on an open row keeps it open; a close request shuts it", () => {
    const open = run(drag(-100));
    const tapped = run([{ type: "down", x: 10, y: 10 }, { type: "up", velocity: 0 }], open);
    expect([tapped.phase, tapped.offset]).toEqual(["open", -144]);
    expect(swipeReducer(tapped, { type: "close" }, config)).toEqual(IDLE);
  });

  it("committing ignores everything", () => {
    const committing = run(drag(-300));
    for (const e of [{ type: "close" }, { type: "down", x: 0, y: 0 }, { type: "up", velocity: 0 }] as SwipeEvent[]) {
      expect(swipeReducer(committing, e, config)).toBe(committing);
    }
  });

  it.each([
    ["idle", IDLE],
    ["open", run(drag(-100))],
  ])("%s ignores moves and ups", (_, state) => {
    expect(swipeReducer(state, { type: "move", x: 0, y: 0 }, config)).toBe(state);
    expect(swipeReducer(state, { type: "up", velocity: -5 }, config)).toBe(state);
  });
});

describe("velocityBetween", () => {
  it.each([
    [100, 0, 60, 100, -0.4],
    [0, 10, 30, 10, null],
    [0, 10, 30, 5, null],
  ])("(%d at %d) → (%d at %d) = %s", (px, pt, x, t, v) => {
    expect(velocityBetween(px, pt, x, t)).toBe(v);
  });
});
