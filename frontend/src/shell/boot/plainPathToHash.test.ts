import { describe, expect, it } from "vitest";
import { hashRouteFor } from "./plainPathToHash";

describe("plain path to hash route", () => {
  it.each([
    ["/todo", "?x=1", "", "/#/todo?x=1"],
    ["/reset-password", "?token=abc", "", "/#/reset-password?token=abc"],
    ["/notes", "", "", "/#/notes"],
    ["/", "", "", null],
    ["/", "?x=1", "", null],
    ["/todo", "", "#/agenda", null],
  ])("%s%s%s → %s", (path, search, hash, expected) => {
    expect(hashRouteFor(path, search, hash)).toBe(expected);
  });
});
