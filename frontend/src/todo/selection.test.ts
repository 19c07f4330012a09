import { describe, expect, it } from "vitest";
import type { ListDto } from "../client/types";
import { resolveSelectedList } from "./selection";
import { list } from "./testData";

describe("resolveSelectedList", () => {
  const lists = [list(1, null, "group"), list(2, 1), list(3)];
  it.each<[string, ListDto[], string | null, number | null]>([
    ["the stored list", lists, "l3", 3],
    ["a nested stored list", lists, "l2", 2],
    ["nothing stored: the first list, whatever its depth", lists, null, 2],
    ["a stale uuid falls back to the first list", lists, "gone", 2],
    ["a group's uuid falls back to the first list", lists, "l1", 2],
    ["only groups: nothing", [list(1, null, "group")], "l1", null],
    ["no lists: nothing", [], "l3", null],
  ])("%s", (_name, given, stored, expected) => expect(resolveSelectedList(given, stored)?.id ?? null).toBe(expected));
});
