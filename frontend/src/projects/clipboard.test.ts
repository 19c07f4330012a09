import { describe, expect, it } from "vitest";
import { pasteLinesPlan, snapshotPastePlan, takeSnapshot } from "./clipboard";
import { parseOutlineText } from "./schedule";
import { testItem } from "./testItems";

const counter = () => {
  let n = 0;
  return () => `n${++n}`;
};

describe("pasteLinesPlan", () => {
  const target = [testItem("a", { position: 1000 }), testItem("b", { position: 2000 })];

  it("spreads three top-level lines between 1000 and 2000 and nests the deeper ones", () => {
    const lines = parseOutlineText("One\n\tOne child\n\tSecond child\nTwo\t\t\t\tn/a\nThree");
    const { steps, uuids } = pasteLinesPlan(lines, { items: target, anchorUuid: "a" }, counter());
    expect(uuids).toEqual(["n1", "n2", "n3", "n4", "n5"]);
    expect(steps.map((s) => (s.op === "add" ? [s.uuid, s.parentUuid, s.position, s.name] : [s.op, "uuid" in s ? s.uuid : ""]))).toEqual([
      ["n1", null, 1250, "One"],
      ["n2", "n1", 1000, "One child"],
      ["n3", "n1", 2000, "Second child"],
      ["n4", null, 1500, "Two"],
      ["na", "n4"],
      ["n5", null, 1750, "Three"],
    ]);
  });

  it("renumbers the siblings first when there is no gap", () => {
    const tight = [testItem("a", { position: 1000 }), testItem("b", { position: 1001 })];
    const { steps } = pasteLinesPlan(parseOutlineText("X"), { items: tight, anchorUuid: "a" }, counter());
    expect(steps.map((s) => [s.op, "position" in s ? s.position : null])).toEqual([
      ["position", 2000],
      ["position", 4000],
      ["add", 3000],
    ]);
  });

  it("pastes under the anchor's parent, and at the end of the top level without an anchor", () => {
    const items = [testItem("p"), testItem("c", { parentUuid: "p", position: 1000 })];
    const under = pasteLinesPlan(parseOutlineText("X"), { items, anchorUuid: "c" }, counter()).steps[0];
    expect(under).toMatchObject({ op: "add", parentUuid: "p", position: 2000 });
    const atEnd = pasteLinesPlan(parseOutlineText("X"), { items, anchorUuid: null }, counter()).steps[0];
    expect(atEnd).toMatchObject({ op: "add", parentUuid: null, position: 2000 });
  });
});

describe("the cut snapshot", () => {
  // a (notes, tag) › a1 (tag, n/a) · a2 ; b outside; links a1→a2 (inside), b→a (in), a2→gone (to an item elsewhere)
  const items = [
    testItem("a", { name: "Design", notes: "Ask the client", startDate: "2024-05-01", endDate: "2024-05-03" }),
    testItem("a1", { parentUuid: "a", name: "Sketch", notApplicable: true }),
    testItem("a2", { parentUuid: "a", name: "Mock-ups", position: 2000, percentComplete: 40 }),
    testItem("b", { name: "Brief", position: 2000 }),
  ];
  const links = [
    { uuid: "l1", predUuid: "a1", succUuid: "a2", lagDays: 1 },
    { uuid: "l2", predUuid: "b", succUuid: "a", lagDays: 0 },
    { uuid: "l3", predUuid: "a2", succUuid: "gone", lagDays: 0 },
    { uuid: "l4", predUuid: "b", succUuid: "x", lagDays: 0 },
  ];
  const tags = [
    { entityKind: "project_item", entityUuid: "a", tagUuid: "t1" },
    { entityKind: "project_item", entityUuid: "a1", tagUuid: "t2" },
    { entityKind: "project_item", entityUuid: "b", tagUuid: "t3" },
    { entityKind: "project", entityUuid: "a", tagUuid: "t4" },
  ];

  it("keeps the subtree's fields, tags and every link touching it", () => {
    const snap = takeSnapshot(items, links, tags, "a")!;
    expect(snap.text).toBe("Design\t3\t2024-05-01\t2024-05-03\n\tSketch\t\t\t\tn/a\n\tMock-ups\t\t\t\t40");
    expect(snap.items.map((i) => [i.item.uuid, i.depth])).toEqual([["a", 0], ["a1", 1], ["a2", 1]]);
    expect(snap.tags).toEqual([{ uuid: "a", tagUuid: "t1" }, { uuid: "a1", tagUuid: "t2" }]);
    expect(snap.links.map((l) => l.uuid)).toEqual(["l1", "l2", "l3"]);
  });

  it("pastes back as rows, n/a, notes, tags, inner links and links to items still there", () => {
    const snap = takeSnapshot(items, links, tags, "a")!;
    const after = items.filter((i) => i.uuid === "b");
    const { steps, uuids } = snapshotPastePlan(snap, { items: after, anchorUuid: "b" }, counter());
    expect(uuids).toEqual(["n1", "n2", "n3"]);
    expect(steps).toEqual([
      { op: "add", uuid: "n1", parentUuid: null, name: "Design", startDate: "2024-05-01", endDate: "2024-05-03", isMilestone: false, percentComplete: 0, position: 3000 },
      { op: "add", uuid: "n2", parentUuid: "n1", name: "Sketch", startDate: null, endDate: null, isMilestone: false, percentComplete: 0, position: 1000 },
      { op: "na", uuid: "n2" },
      { op: "add", uuid: "n3", parentUuid: "n1", name: "Mock-ups", startDate: null, endDate: null, isMilestone: false, percentComplete: 40, position: 2000 },
      { op: "notes", uuid: "n1", notes: "Ask the client" },
      { op: "tag", uuid: "n1", tagUuid: "t1" },
      { op: "tag", uuid: "n2", tagUuid: "t2" },
      { op: "link", predUuid: "n2", succUuid: "n3", lagDays: 1 },
      { op: "link", predUuid: "b", succUuid: "n1", lagDays: 0 },
    ]);
  });

  it("has nothing to keep for a row that is gone", () => {
    expect(takeSnapshot(items, links, tags, "zz")).toBeNull();
  });
});
