import { describe, expect, it } from "vitest";
import type { NotePageDto } from "../../client/types";
import { pickerGroups } from "./texts";

const page = (uuid: string, parentUuid: string | null, title: string): NotePageDto => ({ uuid, parentUuid, title, icon: null, favorite: false, position: 0, kind: "page", updatedAt: "" });

describe("pickerGroups", () => {
  const pages = [page("me", "top", "Me"), page("s2", "top", "zeta"), page("s1", "top", "Alpha"), page("s0", "top", ""), page("k", "me", "Kid"), page("top", null, "Top"), page("far", null, "Faraway")];
  it.each([
    ["", [["Siblings", ["s0", "s1", "s2"]], ["Children", ["k"]], ["All pages", ["far", "top"]]]],
    ["untitled", [["Siblings", ["s0"]]]],
    ["A", [["Siblings", ["s1", "s2"]], ["All pages", ["far"]]]],
    ["me", []],
  ])("%j", (query, expected) => {
    expect(pickerGroups(pages, "me", query).map((g) => [g.label, g.pages.map((p) => p.uuid)])).toEqual(expected);
  });
});
