import { describe, expect, it } from "vitest";
import { pieFraction, pieLabel, pieWedge } from "./pie";

describe("pieFraction", () => {
  it.each([
    ["nothing done", 4, 4, 0],
    ["half done", 2, 4, 0.5],
    ["all done", 0, 4, 1],
    ["more open than total clamps to 0", 6, 4, 0],
    ["negative open clamps to 1", -2, 4, 1],
    ["zero total", 0, 0, 0],
    ["negative total", 0, -1, 0],
  ])("%s: open %i of %i → %d", (_, open, total, fraction) => {
    expect(pieFraction(open, total)).toBe(fraction);
  });
});

describe("pieWedge", () => {
  it.each([
    [0, { kind: "none" }],
    [1, { kind: "disc" }],
    // a quarter ends at three o'clock: (10 + 6.5, 10)
    [0.25, { kind: "wedge", path: "M 10 10 L 10 3.5 A 6.5 6.5 0 0 1 16.5 10 Z" }],
    // three quarters take the long arc and end at nine o'clock
    [0.75, { kind: "wedge", path: "M 10 10 L 10 3.5 A 6.5 6.5 0 1 1 3.5 10 Z" }],
  ])("fraction %d", (fraction, expected) => {
    expect(pieWedge(fraction)).toEqual(expected);
  });
});

describe("pieLabel", () => {
  it.each([
    [1, 3, "2 of 3 completed"],
    [0, 1, "1 of 1 completed"],
  ])("open %i of %i → %s", (open, total, label) => {
    expect(pieLabel(open, total)).toBe(label);
  });
});
