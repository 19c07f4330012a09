import { cleanup, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { computeSchedule, dayNumber, dayText, type ScheduleItem } from "./schedule";
import { Timeline } from "./Timeline";
import type { TimelineRow, Zoom } from "./timeline";
import { testItem as item } from "./testItems";

/** Draws the items (all rows, in schedule order) and returns the drawing. */
function draw(items: ScheduleItem[], zoom: Zoom, today: string) {
  const schedule = computeSchedule(items, []);
  const rows: TimelineRow[] = [...schedule].map(([uuid, entry]) => ({
    item: items.find((i) => i.uuid === uuid)!,
    hasChildren: entry.hasChildren,
  }));
  render(<Timeline rows={rows} schedule={schedule} zoom={zoom} today={dayNumber(today)!} />);
  const svg = screen.getByRole("img", { name: "Gantt timeline" });
  const parts = (name: string) => [...svg.querySelectorAll(`[data-part="${name}"]`)];
  const labels = [...svg.querySelectorAll("text")].map((t) => [Number(t.getAttribute("x")) - 3, t.textContent]);
  const markXs = parts("mark").map((g) => Number(g.querySelector("line")!.getAttribute("x1")));
  return { svg, parts, labels, markXs };
}

const num = (el: Element, attr: string) => Number(el.getAttribute(attr));

describe("Timeline", () => {
  it("draws an empty project as the header rule and the scale from three days before today to four after", () => {
    const { svg, parts, labels } = draw([], "week", "2024-05-15");
    // 2024-05-12 .. 2024-05-19: eight days of 8 pixels, no rows
    expect(svg.getAttribute("width")).toBe("64");
    expect(svg.getAttribute("height")).toBe("32");
    expect(parts("header-rule")).toHaveLength(1);
    expect(num(parts("header-rule")[0], "y1")).toBe(31.5);
    expect(labels).toEqual([[0, "2024-05"]]);
    expect(parts("separator")).toHaveLength(0);
    expect(svg.querySelectorAll("rect, polygon, path")).toHaveLength(0);
    expect(parts("today")).toHaveLength(0);
  });

  it("spans the rows' dates with three days before and four after, and puts the today line mid-column", () => {
    const { svg, parts } = draw([item("a", { startDate: "2024-05-10", endDate: "2024-05-20" })], "day", "2024-05-15");
    // first day 05-07, last 05-24: 18 days of 24 pixels
    expect(svg.getAttribute("width")).toBe(String(18 * 24));
    expect(svg.getAttribute("height")).toBe("64");
    const today = parts("today")[0];
    expect(num(today, "x1")).toBe(8 * 24 + 12);
    expect([num(today, "y1"), num(today, "y2")]).toEqual([32, 64]);
    expect(today.getAttribute("stroke-dasharray")).toBe("4 3");
    expect(num(parts("separator")[0], "y1")).toBe(63.5);
  });

  it("keeps today in range when every row lies in the past", () => {
    const { svg } = draw([item("a", { startDate: "2024-01-01", endDate: "2024-01-02" })], "month", "2024-01-20");
    // 2023-12-29 .. 2024-01-24
    expect(svg.getAttribute("width")).toBe(String((dayNumber("2024-01-24")! - dayNumber("2023-12-29")! + 1) * 3));
  });

  it.each<[string, Partial<ScheduleItem>, Zoom, number]>([
    ["a one-day bar at zoom month", { startDate: "2024-05-10", endDate: "2024-05-10" }, "month", 3],
    ["an end before the start", { startDate: "2024-05-10", endDate: "2024-05-01" }, "week", 2],
    ["five days at zoom day", { startDate: "2024-05-10", endDate: "2024-05-14" }, "day", 120],
  ])("gives %s its width", (_name, fields, zoom, width) => {
    const { parts } = draw([item("a", fields)], zoom, "2024-05-12");
    const rect = parts("leaf")[0].querySelector("rect")!;
    expect(num(rect, "width")).toBe(width);
    expect([num(rect, "y"), num(rect, "height"), num(rect, "rx")]).toEqual([42, 12, 2]);
  });

  it("draws the progress over a leaf's bar, capped at its width, and none for n/a rows", () => {
    const { parts } = draw(
      [
        item("a", { startDate: "2024-05-10", endDate: "2024-05-14", percentComplete: 40 }),
        item("b", { startDate: "2024-05-10", endDate: "2024-05-14", percentComplete: 80, notApplicable: true, position: 2000 }),
        item("c", { startDate: "2024-05-10", endDate: "2024-05-14", position: 3000 }),
      ],
      "week",
      "2024-05-12",
    );
    expect(parts("progress").map((p) => num(p, "width"))).toEqual([16]);
    const [, naBar] = parts("leaf");
    expect(naBar.querySelector("rect")!.getAttribute("class")).toContain("fill-muted-foreground");
    expect(naBar.querySelector("rect")!.getAttribute("fill-opacity")).toBe("0.25");
  });

  it("draws a summary bracket and a milestone diamond on the rows' centre lines", () => {
    const { parts } = draw(
      [
        item("p"),
        item("a", { parentUuid: "p", startDate: "2024-05-10", endDate: "2024-05-11" }),
        item("m", { isMilestone: true, startDate: "2024-05-13", endDate: "2024-05-20", position: 2000 }),
      ],
      "day",
      "2024-05-12",
    );
    // first day 05-07; the summary spans 05-10 .. 05-11 (x 72, two days); row 0, cy 48
    expect(parts("summary")[0].getAttribute("d")).toBe("M72,50 L72,41 L120,41 L120,50 L116,45 L76,45 L72,50 Z");
    expect(parts("summary")[0].getAttribute("fill-opacity")).toBe("0.7");
    // the milestone is row 2 (after the leaf), cy 112, at 05-13 (x 144)
    expect(parts("milestone")[0].getAttribute("points")).toBe("144,107 149,112 144,117 139,112");
  });

  it("gives a row without both dates no bar but its separator", () => {
    const { parts, svg } = draw(
      [item("a", { startDate: "2024-05-10" }), item("b", { endDate: "2024-05-10", position: 2000 })],
      "week",
      "2024-05-12",
    );
    expect(svg.querySelectorAll("rect, polygon, path")).toHaveLength(0);
    expect(parts("separator")).toHaveLength(2);
  });

  it("marks only month starts at zoom week, Mondays too at zoom day", () => {
    const rows = [item("a", { startDate: "2024-04-20", endDate: "2024-05-20" })];
    const week = draw(rows, "week", "2024-05-01");
    expect(week.labels.map(([, l]) => l)).toEqual(["2024-04", "2024-05"]);
    cleanup();
    const day = draw(rows, "day", "2024-05-01");
    expect(day.labels.map(([, l]) => l)).toEqual(["2024-04", "22", "29", "2024-05", "06", "13", "20"]);
  });

  it("finds Mondays before 1970", () => {
    const { labels } = draw([], "day", "1969-12-29");
    // 1969-12-26 .. 1970-01-02: the leading month, Monday the 29th, the new year
    expect(labels).toEqual([
      [0, "1969-12"],
      [72, "29"],
      [144, "1970-01"],
    ]);
  });

  it.each<[string, string, string[]]>([
    // at 8 pixels a day the leading "YYYY-MM" needs 48 pixels: six days before the month starts
    ["six days before a month start", "2024-05-26", ["2024-05", "2024-06"]],
    ["five days before a month start", "2024-05-27", ["2024-06"]],
  ])("keeps the leading month label only with room for it: first day %s", (_name, firstDay, expected) => {
    const today = dayText(dayNumber(firstDay)! + 3);
    const { labels, markXs } = draw([], "week", today);
    expect(labels.map(([, l]) => l)).toEqual(expected);
    expect(markXs[0]).toBe(expected.length === 2 ? 0 : (dayNumber("2024-06-01")! - dayNumber(firstDay)!) * 8);
  });

  it("keeps the line of a mark too close to the label before it, without its label", () => {
    // 2024-09-01 is a Sunday: Monday the 2nd is 24 pixels after the month's label, which needs 48
    const { labels, markXs } = draw([item("a", { startDate: "2024-09-01", endDate: "2024-09-10" })], "day", "2024-09-05");
    expect(labels).toEqual([
      [0, "2024-08"],
      [72, "2024-09"],
      [264, "09"],
    ]);
    expect(markXs).toEqual([0, 72, 96, 264]);
  });
});
