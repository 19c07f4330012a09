import { describe, expect, it } from "vitest";
import type { NotePageKind } from "../../client/types";
import { pageExportPaths, sanitizeFileName } from "./paths";

describe("sanitizeFileName", () => {
  it.each([
    ["Plain", "Plain"],
    ['a\\b/c:d*e?f"g<h>i|j', "a b c d e f g h i j"],
    ["  many   spaces\tand\nlines ", "many spaces and lines"],
    ["", "Untitled"],
    ["/:*", "Untitled"],
    [".", "Untitled"],
    ["..", "Untitled"],
    [" ... ", "Untitled"],
    ["../etc", ".. etc"],
    [".hidden", ".hidden"],
    ["v1.2", "v1.2"],
  ])("%j → %j", (title, expected) => {
    expect(sanitizeFileName(title)).toBe(expected);
  });
});

const page = (uuid: string, parentUuid: string | null, title: string, position = 1000, kind: NotePageKind = "page") => ({
  uuid,
  parentUuid,
  title,
  position,
  kind,
});

const paths = (...args: Parameters<typeof pageExportPaths>) => [...pageExportPaths(...args).entries()];

describe("pageExportPaths", () => {
  it("numbers same-titled siblings and nests sub-pages under their parent's name", () => {
    const pages = [
      page("c2", "p", "Child", 2000),
      page("p", null, "P"),
      page("c1", "p", "Child", 1000),
      page("g", "c2", "Grand"),
      page("other", null, "Elsewhere"),
    ];
    expect(paths(pages, "p")).toEqual([
      ["p", "P.md"],
      ["c1", "P/Child.md"],
      ["c2", "P/Child (2).md"],
      ["g", "P/Child/Grand.md"],
    ]);
  });

  it("orders equal positions by uuid and counts on past a taken number", () => {
    const pages = [page("r", null, "R"), page("b", "r", "X"), page("a", "r", "X"), page("c", "r", "X (2)")];
    expect(paths(pages, "r")).toEqual([
      ["r", "R.md"],
      ["a", "R/X.md"],
      ["b", "R/X (2).md"],
      ["c", "R/X (2) (2).md"],
    ]);
  });

  it("gives folders and databases no file but walks their children", () => {
    const pages = [page("f", null, "F", 1000, "folder"), page("d", "f", "D", 1000, "database"), page("x", "d", "Row"), page("y", "f", "Note", 2000)];
    expect(paths(pages, "f")).toEqual([
      ["x", "F/D/Row.md"],
      ["y", "F/Note.md"],
    ]);
    expect(paths([page("e", null, "Empty", 1000, "folder")], "e")).toEqual([]);
    expect(paths(pages, "missing")).toEqual([]);
  });

  it("names a dots-only title Untitled so no entry leaves the archive", () => {
    const pages = [page("r", null, ".."), page("c", "r", "Child"), page("d", "r", ".", 2000), page("e", "r", "Untitled", 3000)];
    expect(paths(pages, "r")).toEqual([
      ["r", "Untitled.md"],
      ["c", "Untitled/Child.md"],
      ["d", "Untitled/Untitled.md"],
      ["e", "Untitled/Untitled (2).md"],
    ]);
  });

  it("ends on a parent chain that loops", () => {
    const pages = [page("a", "b", "A"), page("b", "a", "B"), page("s", "s", "Self")];
    expect(paths(pages, "a")).toEqual([
      ["a", "A.md"],
      ["b", "A/B.md"],
    ]);
    expect(paths(pages, "s")).toEqual([["s", "Self.md"]]);
  });
});
