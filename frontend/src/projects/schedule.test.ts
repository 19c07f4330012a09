import { describe, expect, it } from "vitest";
import {
  applyDateEdit,
  compareWbs,
  computeSchedule,
  dayNumber,
  dayText,
  inclusiveDays,
  lagText,
  outlineToText,
  parseOutlineText,
  parsePredecessorText,
  predecessorText,
  projectPercent,
  scheduleRows,
  todayText,
  type DateEdit,
  type DateTriple,
  type ScheduleItem,
  type ScheduleLink,
} from "./schedule";
import { testItem as item } from "./testItems";

const link = (pred: string, succ: string, lagDays = 0): ScheduleLink => ({
  uuid: `${pred}>${succ}`,
  predUuid: pred,
  succUuid: succ,
  lagDays,
});

describe("day numbers", () => {
  it.each([
    ["1970-01-01", 0],
    ["1969-12-31", -1],
    ["0000-03-01", -719468],
    ["2000-02-29", 11016],
    ["2024-02-29", 19782],
    ["9999-12-31", 2932896],
  ])("%s is day %i and back", (text, day) => {
    expect(dayNumber(text)).toBe(day);
    expect(dayText(day)).toBe(text);
  });

  it.each([
    ["2023-02-30", "2023-03-02"],
    ["2023-04-31", "2023-05-01"],
    ["1900-02-29", "1900-03-01"],
  ])("a day past the month's end (%s) runs on to %s", (text, runsOn) => {
    expect(dayText(dayNumber(text)!)).toBe(runsOn);
  });

  it.each(["2024-13-01", "2024-00-10", "2024-01-00", "2024-01-32", "2024-1-01", "24-01-01", " 2024-01-01", "2024-01-01T00", "", null])(
    "%j is not a date",
    (text) => {
      expect(dayNumber(text)).toBeNull();
    },
  );

  it("walks every day of four centuries without a gap", () => {
    const first = dayNumber("1899-12-31")!;
    const wrong: string[] = [];
    for (let d = first; d < first + 146097 + 2; d++) {
      const text = dayText(d);
      if (dayNumber(text) !== d) wrong.push(text);
    }
    expect(wrong).toEqual([]);
    expect(dayText(first + 146097)).toBe("2299-12-31");
  });

  it("pads small years to four digits", () => {
    expect(dayText(dayNumber("0001-01-01")!)).toBe("0001-01-01");
  });

  it.each([
    ["2024-03-01", "2024-03-05", 5],
    ["2024-03-01", "2024-03-01", 1],
    ["2024-03-05", "2024-03-01", -3],
    ["2024-02-28", "2024-03-01", 3],
    [null, "2024-03-01", null],
    ["2024-03-01", "bad", null],
  ])("inclusiveDays(%s, %s) = %s", (s, e, days) => {
    expect(inclusiveDays(s, e)).toBe(days);
  });

  it("today is a date", () => {
    expect(dayNumber(todayText())).not.toBeNull();
  });
});

describe("computeSchedule", () => {
  it("rolls a summary's percent up weighted by its children's lengths: 2 days at 100 %, 6 at 0 % is 25 %", () => {
    const s = computeSchedule(
      [
        item("p", { startDate: "2020-01-01", endDate: "2020-01-01", percentComplete: 90, notApplicable: true }),
        item("a", { parentUuid: "p", startDate: "2024-03-01", endDate: "2024-03-02", percentComplete: 100 }),
        item("b", { parentUuid: "p", startDate: "2024-03-03", endDate: "2024-03-08", position: 2000 }),
      ],
      [],
    );
    expect(s.get("p")).toEqual({
      start: "2024-03-01",
      end: "2024-03-08",
      durationDays: 8,
      percent: 25,
      wbs: "1",
      suggestedStart: null,
      hasChildren: true,
      isNa: false,
    });
  });

  it("makes a summary of only n/a children n/a, spanning their dates at 0 %", () => {
    const s = computeSchedule(
      [
        item("p"),
        item("a", { parentUuid: "p", startDate: "2024-03-01", endDate: "2024-03-02", percentComplete: 80, notApplicable: true }),
        item("b", { parentUuid: "p", startDate: "2024-03-05", endDate: "2024-03-09", notApplicable: true, position: 2000 }),
      ],
      [],
    );
    expect(s.get("p")).toMatchObject({ start: "2024-03-01", end: "2024-03-09", durationDays: 9, percent: 0, isNa: true });
    expect(s.get("a")).toMatchObject({ percent: 0, isNa: true });
  });

  it("leaves n/a children out of a mixed summary's dates and percent", () => {
    const s = computeSchedule(
      [
        item("p"),
        item("a", { parentUuid: "p", startDate: "2024-01-01", endDate: "2024-01-31", notApplicable: true }),
        item("b", { parentUuid: "p", startDate: "2024-03-05", endDate: "2024-03-09", percentComplete: 40, position: 2000 }),
      ],
      [],
    );
    expect(s.get("p")).toMatchObject({ start: "2024-03-05", end: "2024-03-09", percent: 40, isNa: false });
  });

  it("rolls up nested summaries children first", () => {
    const s = computeSchedule(
      [
        item("top"),
        item("mid", { parentUuid: "top" }),
        item("leaf1", { parentUuid: "mid", startDate: "2024-05-01", endDate: "2024-05-04", percentComplete: 50 }),
        item("leaf2", { parentUuid: "top", startDate: "2024-05-10", endDate: "2024-05-13", percentComplete: 100, position: 2000 }),
      ],
      [],
    );
    expect(s.get("mid")).toMatchObject({ start: "2024-05-01", end: "2024-05-04", percent: 50, wbs: "1.1" });
    // weights: mid spans 4 days, leaf2 4 days: (200 + 400 + 4) / 8
    expect(s.get("top")).toMatchObject({ start: "2024-05-01", end: "2024-05-13", percent: 75, durationDays: 13 });
  });

  it.each([
    ["a milestone leaf", { isMilestone: true, startDate: "2024-03-01", endDate: "2024-03-09" }, { start: "2024-03-01", end: "2024-03-01", durationDays: 0 }],
    ["a start-only leaf", { startDate: "2024-03-01" }, { start: "2024-03-01", end: null, durationDays: null }],
    ["an end before its start", { startDate: "2024-03-05", endDate: "2024-03-01" }, { durationDays: -3 }],
    ["a percent above 100", { percentComplete: 140 }, { percent: 100 }],
    ["a negative percent", { percentComplete: -5 }, { percent: 0 }],
    ["an n/a leaf's percent", { percentComplete: 60, notApplicable: true }, { percent: 0, isNa: true }],
    ["an invalid stored date", { startDate: "2024-13-01", endDate: "2024-03-01" }, { start: null, end: "2024-03-01", durationDays: null }],
  ])("derives %s", (_name, fields, expected) => {
    expect(computeSchedule([item("x", fields)], []).get("x")).toMatchObject(expected);
  });

  it("gives a successor the latest of its predecessors' ends plus one and the lag: days 10 and 12, lags 0 and -3 give 11", () => {
    const s = computeSchedule(
      [
        item("a", { startDate: dayText(5), endDate: dayText(10) }),
        item("b", { startDate: dayText(5), endDate: dayText(12), position: 2000 }),
        item("c", { position: 3000 }),
      ],
      [link("a", "c", 0), link("b", "c", -3)],
    );
    expect(s.get("c")!.suggestedStart).toBe(dayText(11));
    expect(s.get("a")!.suggestedStart).toBeNull();
  });

  it.each([
    ["an n/a predecessor", [item("a", { endDate: "2024-01-10", startDate: "2024-01-01", notApplicable: true })]],
    ["a predecessor without an end", [item("a", { startDate: "2024-01-01" })]],
    ["a predecessor that is not listed", []],
  ])("suggests nothing from %s", (_name, preds) => {
    const s = computeSchedule([...preds, item("c", { position: 3000 })], [link("a", "c", 2)]);
    expect(s.get("c")!.suggestedStart).toBeNull();
  });

  it("numbers siblings by position, then uuid as plain text", () => {
    const s = computeSchedule(
      [
        item("b", { position: 1000 }),
        item("a", { position: 1000 }),
        item("Z", { position: 1000 }),
        item("first", { position: 10 }),
        item("kid2", { parentUuid: "a", position: 5 }),
        item("kid1", { parentUuid: "a", position: 4 }),
      ],
      [],
    );
    const numbers = Object.fromEntries([...s].map(([uuid, e]) => [uuid, e.wbs]));
    expect(numbers).toEqual({ first: "1", Z: "2", a: "3", kid1: "3.1", kid2: "3.2", b: "4" });
  });

  it("numbers the members of a parent cycle and the items under a missing parent as top-level items", () => {
    const s = computeSchedule(
      [
        item("a", { parentUuid: "b", position: 1 }),
        item("b", { parentUuid: "a", position: 2 }),
        item("c", { parentUuid: "a", position: 3 }),
        item("orphan", { parentUuid: "gone", position: 4 }),
        item("self", { parentUuid: "self", position: 5 }),
      ],
      [],
    );
    expect([...s].map(([uuid, e]) => `${uuid}=${e.wbs}`)).toEqual(["a=1", "c=1.1", "b=2", "orphan=3", "self=4"]);
    expect(s.get("a")!.hasChildren).toBe(true);
  });

  it("copes with an outline ten thousand levels deep", () => {
    const items = Array.from({ length: 10_000 }, (_, i) =>
      item(`n${i}`, { parentUuid: i === 0 ? null : `n${i - 1}`, startDate: "2024-01-01", endDate: "2024-01-02" }),
    );
    const s = computeSchedule(items, []);
    expect(s.get("n0")).toMatchObject({ start: "2024-01-01", end: "2024-01-02", hasChildren: true });
  });
});

describe("applyDateEdit", () => {
  const span = (start: string | null, end: string | null, isMilestone = false): DateTriple => ({ start, end, isMilestone });
  const today = "2024-06-15";

  it.each<[string, DateTriple, DateEdit, DateTriple]>([
    ["a new start moves the item, keeping its length", span("2024-03-01", "2024-03-05"), { kind: "start", value: "2024-03-10" }, span("2024-03-10", "2024-03-14")],
    ["a start without an end sets the start", span(null, null), { kind: "start", value: "2024-03-10" }, span("2024-03-10", null)],
    ["a start before an end-only item", span(null, "2024-03-20"), { kind: "start", value: "2024-03-10" }, span("2024-03-10", "2024-03-20")],
    ["a start after an end-only item pulls the end", span(null, "2024-03-05"), { kind: "start", value: "2024-03-10" }, span("2024-03-10", "2024-03-10")],
    ["a start on a milestone", span("2024-03-01", "2024-03-01", true), { kind: "start", value: "2024-03-10" }, span("2024-03-10", "2024-03-10", true)],
    ["clearing the start", span("2024-03-01", "2024-03-05"), { kind: "start", value: null }, span(null, "2024-03-05")],
    ["clearing a milestone's start clears both", span("2024-03-01", "2024-03-01", true), { kind: "start", value: null }, span(null, null, true)],
    ["an end after the start", span("2024-03-01", "2024-03-05"), { kind: "end", value: "2024-03-09" }, span("2024-03-01", "2024-03-09")],
    ["an end before the start pulls the start", span("2024-03-10", "2024-03-12"), { kind: "end", value: "2024-03-04" }, span("2024-03-04", "2024-03-04")],
    ["an end without a start", span(null, null), { kind: "end", value: "2024-03-04" }, span("2024-03-04", "2024-03-04")],
    ["an end on a milestone", span("2024-03-01", "2024-03-01", true), { kind: "end", value: "2024-03-04" }, span("2024-03-04", "2024-03-04", true)],
    ["clearing the end", span("2024-03-01", "2024-03-05"), { kind: "end", value: null }, span("2024-03-01", null)],
    ["clearing a milestone's end clears both", span("2024-03-01", "2024-03-01", true), { kind: "end", value: null }, span(null, null, true)],
    ["duration 0 makes a milestone on the start", span("2024-03-01", "2024-03-05"), { kind: "duration", value: 0 }, span("2024-03-01", "2024-03-01", true)],
    ["duration 0 without a start uses the end", span(null, "2024-03-05"), { kind: "duration", value: 0 }, span("2024-03-05", "2024-03-05", true)],
    ["duration 0 without dates uses today", span(null, null), { kind: "duration", value: 0 }, span(today, today, true)],
    ["a negative duration also makes a milestone", span("2024-03-01", null), { kind: "duration", value: -2 }, span("2024-03-01", "2024-03-01", true)],
    ["a duration from the start", span("2024-03-01", "2024-03-02", true), { kind: "duration", value: 3 }, span("2024-03-01", "2024-03-03")],
    ["a duration back from the end", span(null, "2024-03-10"), { kind: "duration", value: 3 }, span("2024-03-08", "2024-03-10")],
    ["a duration from today", span(null, null), { kind: "duration", value: 2 }, span(today, "2024-06-16")],
  ])("%s", (_name, old, edit, expected) => {
    expect(applyDateEdit(old, edit, today)).toEqual(expected);
  });

  it.each<DateEdit>([
    { kind: "start", value: "2024-13-01" },
    { kind: "end", value: "soon" },
  ])("an invalid date changes nothing (%j)", (edit) => {
    const old = span("2024-03-01", "2024-03-05");
    expect(applyDateEdit(old, edit, today)).toEqual(old);
  });

  it("counts an invalid today as day 0", () => {
    expect(applyDateEdit(span(null, null), { kind: "duration", value: 1 }, "never")).toEqual(span("1970-01-01", "1970-01-01"));
  });
});

describe("projectPercent", () => {
  it.each<[string, ScheduleItem[], number | null]>([
    ["no items", [], 0],
    ["only n/a items", [item("a", { notApplicable: true, percentComplete: 50 })], null],
    [
      "top-level items weighted by duration",
      [
        item("a", { startDate: "2024-01-01", endDate: "2024-01-02", percentComplete: 100 }),
        item("b", { startDate: "2024-01-01", endDate: "2024-01-06", position: 2000 }),
      ],
      25,
    ],
    [
      "a milestone and an undated item weigh 1",
      [item("a", { isMilestone: true, startDate: "2024-01-01", percentComplete: 100 }), item("b", { percentComplete: 0 })],
      50,
    ],
    [
      "children only through their summary",
      [
        item("p"),
        item("c", { parentUuid: "p", percentComplete: 30 }),
        item("o", { parentUuid: "missing", percentComplete: 90 }),
      ],
      60,
    ],
    ["the members of a parent cycle as top-level items", [item("a", { parentUuid: "b", percentComplete: 40 }), item("b", { parentUuid: "a" })], 20],
  ])("%s", (_name, items, expected) => {
    expect(projectPercent(items, computeSchedule(items, []))).toBe(expected);
  });
});

describe("outline numbers and lags", () => {
  it.each([
    ["1", "2", -1],
    ["1.2", "1.10", -8],
    ["2", "2.0", 0],
    ["2", "2.1", -1],
    ["3.1", "3", 1],
    ["10", "9.9", 1],
  ])("compareWbs(%s, %s) has the sign of %i", (a, b, sign) => {
    expect(Math.sign(compareWbs(a, b))).toBe(Math.sign(sign));
  });

  it.each([
    [0, ""],
    [3, "+3d"],
    [-2, "-2d"],
  ])("lagText(%i) = %j", (lag, text) => {
    expect(lagText(lag)).toBe(text);
  });
});

describe("outline text", () => {
  const tree = [
    item("root", { name: "Build", startDate: "2024-03-01", endDate: "2024-03-02", percentComplete: 70 }),
    item("k1", { parentUuid: "root", name: "  Pour\tfoundation", startDate: "2024-03-01", endDate: "2024-03-05", percentComplete: 40 }),
    item("k2", { parentUuid: "root", name: "Inspection", isMilestone: true, startDate: "2024-03-06", endDate: "2024-03-06", position: 2000 }),
    item("g1", { parentUuid: "k1", name: "Skipped", notApplicable: true, position: 1 }),
    item("g2", { parentUuid: "k1", name: "", startDate: "2024-03-02", endDate: "2024-03-06", position: 2 }),
    item("other", { name: "Elsewhere" }),
  ];

  it("writes the subtree in pre-order with the stored dates and trailing empty fields dropped", () => {
    expect(outlineToText(tree, "root").split("\n")).toEqual([
      "Build\t2\t2024-03-01\t2024-03-02\t70",
      "\tPour foundation\t5\t2024-03-01\t2024-03-05\t40",
      "\t\tSkipped\t\t\t\tn/a",
      "\t\t \t5\t2024-03-02\t2024-03-06",
      "\tInspection\t0\t2024-03-06\t2024-03-06",
    ]);
  });

  it("reads back names, dates, milestones, percentages, n/a and an unnamed dated item", () => {
    expect(parseOutlineText(outlineToText(tree, "root"))).toEqual([
      { name: "Build", depth: 0, start: "2024-03-01", end: "2024-03-02", isMilestone: false, percent: 70, notApplicable: false },
      { name: "Pour foundation", depth: 1, start: "2024-03-01", end: "2024-03-05", isMilestone: false, percent: 40, notApplicable: false },
      { name: "Skipped", depth: 2, start: null, end: null, isMilestone: false, percent: 0, notApplicable: true },
      { name: "", depth: 2, start: "2024-03-02", end: "2024-03-06", isMilestone: false, percent: 0, notApplicable: false },
      { name: "Inspection", depth: 1, start: "2024-03-06", end: "2024-03-06", isMilestone: true, percent: 0, notApplicable: false },
    ]);
  });

  it("visits each item once when the parent links loop, and writes nothing for an unknown root", () => {
    const loop = [item("a", { parentUuid: "b", name: "A" }), item("b", { parentUuid: "a", name: "B" })];
    expect(outlineToText(loop, "a")).toBe("A\n\tB");
    expect(outlineToText(loop, "nope")).toBe("");
  });

  it.each<[string, string, Partial<ReturnType<typeof parseOutlineText>[number]>[]]>([
    ["three tabs under depth 0 land at depth 1", "Top\n\t\t\tDeep", [{ depth: 0 }, { name: "Deep", depth: 1 }]],
    ["the first line is at depth 0", "\t\tFirst\n\t\tSecond", [{ depth: 0 }, { depth: 1 }]],
    ["carriage returns and blank lines", "A\r\n\r\n   \n\tB\r\n", [{ name: "A", depth: 0 }, { name: "B", depth: 1 }]],
    ["names are trimmed", "  spaced out  \t", [{ name: "spaced out" }]],
    ["only YYYY-MM-DD dates", "A\t\t3/1/2024\t2024-3-5", [{ start: null, end: null }]],
    ["a milestone from the end", "A\t0\t\t2024-03-05", [{ isMilestone: true, start: "2024-03-05", end: "2024-03-05" }]],
    ["an end from a start and duration", "A\t3\t2024-02-28", [{ start: "2024-02-28", end: "2024-03-01" }]],
    ["a start from an end and duration", "A\t3\t\t2024-03-01", [{ start: "2024-02-28", end: "2024-03-01" }]],
    ["a duration that is not digits is ignored", "A\t3d\t2024-02-28", [{ start: "2024-02-28", end: null, isMilestone: false }]],
    ["a percent sign", "A\t\t\t\t45%", [{ percent: 45, notApplicable: false }]],
    ["percent capped at 100", "A\t\t\t\t250", [{ percent: 100 }]],
    ["other percent text reads 0", "A\t\t\t\thalf", [{ percent: 0, notApplicable: false }]],
    ["NA", "A\t\t\t\tNA", [{ notApplicable: true }]],
    ["N/A%", "A\t\t\t\tN/A%", [{ notApplicable: true }]],
    ["a dash", "A\t\t\t\t-", [{ notApplicable: true }]],
  ])("%s", (_name, text, expected) => {
    const lines = parseOutlineText(text);
    expect(lines).toHaveLength(expected.length);
    expected.forEach((e, i) => expect(lines[i]).toMatchObject(e));
  });
});

describe("predecessor text", () => {
  const items = [
    item("one"),
    item("oneone", { parentUuid: "one", startDate: "2024-01-01", endDate: "2024-01-02" }),
    item("two", { position: 2000 }),
    item("three", { position: 3000 }),
    item("four", { position: 4000 }),
  ];
  const schedule = computeSchedule(items, []);

  it("writes the incoming links' outline numbers with their lags in arrival order", () => {
    const links = [link("three", "two"), link("oneone", "two", 2), link("four", "two", -1), link("gone", "two"), link("two", "three")];
    expect(predecessorText("two", links, schedule)).toBe("3, 1.1+2d, 4-1d");
    expect(predecessorText("one", links, schedule)).toBe("");
  });

  it.each<[string, string, { predUuid: string; lagDays: number }[]]>([
    ["numbers with and without lags", "1.1+2d, 3", [{ predUuid: "oneone", lagDays: 2 }, { predUuid: "three", lagDays: 0 }]],
    ["the item's own number is ignored", "2, 3", [{ predUuid: "three", lagDays: 0 }]],
    ["a negative lag", "4-1d", [{ predUuid: "four", lagDays: -1 }]],
    ["unknown numbers and unreadable pieces are ignored", "9, 1.1 +2d, x, 3+d, , 4+1", []],
    ["a later piece for the same predecessor wins", "3+1d,4,3-2d", [{ predUuid: "three", lagDays: -2 }, { predUuid: "four", lagDays: 0 }]],
    ["spaces around pieces", "  1.1  ,4  ", [{ predUuid: "oneone", lagDays: 0 }, { predUuid: "four", lagDays: 0 }]],
  ])("%s", (_name, text, expected) => {
    expect(parsePredecessorText(text, "two", schedule)).toEqual(expected);
  });
});

describe("scheduleRows", () => {
  it("lists the items depth first in outline order, with their depths", () => {
    const items = [
      item("b", { position: 2000 }),
      item("b1", { parentUuid: "b" }),
      item("a", { position: 1000 }),
      item("a2", { parentUuid: "a", position: 2 }),
      item("a1", { parentUuid: "a", position: 1 }),
      item("a1x", { parentUuid: "a1" }),
    ];
    const rows = scheduleRows(items, computeSchedule(items, []));
    expect(rows.map((r) => `${r.entry.wbs} ${r.item.uuid} ${r.depth}${r.hasChildren ? "+" : ""}`)).toEqual([
      "1 a 0+",
      "1.1 a1 1+",
      "1.1.1 a1x 2",
      "1.2 a2 1",
      "2 b 0+",
      "2.1 b1 1",
    ]);
  });
});
