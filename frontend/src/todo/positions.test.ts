import { describe, expect, it } from "vitest";
import { appendPosition, midpoint, neighbourPosition } from "./positions";
import { task } from "./testData";

describe("midpoint", () => {
  it.each<[number | null, number | null, number | null]>([
    [null, null, 1000],
    [1000, 2000, 1500],
    [1000, 1001, null],
    [1000, 1002, 1001],
    [null, 1, null],
    [null, 3, 1],
    [null, 1000, 500],
    [1000, null, 2000],
    [-5, null, 995],
  ])("between %s and %s", (a, b, m) => {
    expect(midpoint(a, b)).toBe(m);
  });
});

describe("appendPosition", () => {
  const tasks = [
    task(1, { position: 1000 }),
    task(2, { position: 3000, sectionId: 7 }),
    task(3, { parentId: 1, position: 4000 }),
    task(4, { parentId: 1, position: 9000, archivedAt: "2026-01-01" }),
  ];
  it.each<[number | null, number | null, number]>([
    [1, null, 5000],
    [3, null, 1000],
    [null, null, 2000],
    [null, 7, 4000],
    [null, 8, 1000],
  ])("under %s in section %s", (parent, sectionId, position) => {
    expect(appendPosition(tasks, parent, sectionId)).toBe(position);
  });
});

describe("neighbourPosition", () => {
  const tasks = [task(1, { position: 1 }), task(2, { position: 1000 }), task(3, { position: 1001 }), task(4, { position: 3000 })];
  it.each<[number, boolean, number, boolean]>([
    [1, true, 0, true],
    [2, true, 500, false],
    [2, false, 1001, true],
    [3, false, 2000, false],
    [4, false, 4000, false],
  ])("beside task %i (before %s)", (id, before, position, crowded) => {
    expect(neighbourPosition(tasks, tasks.find((t) => t.id === id)!, before)).toEqual({ position, crowded });
  });
});
