import { describe, expect, it } from "vitest";
import type { NotePageDto } from "../client/types";
import { dayNoteIds, findDayNote } from "./dayNote";

const page = (uuid: string, title: string, parentUuid: string | null, kind: NotePageDto["kind"] = "page"): NotePageDto => ({
  uuid, title, parentUuid, kind, icon: null, favorite: false, position: 1, updatedAt: "",
});

describe("dayNoteIds", () => {
  it("derives the folder and page uuids of the account", async () => {
    expect(await dayNoteIds("u1", "2027-03-10")).toEqual({
      folder: "5799fdd1-3e96-5c1c-b51a-a2052f86bafa",
      page: "4bca9387-a2a5-56ef-958a-0452f4c05941",
    });
  });
});

describe("findDayNote", () => {
  const ids = { folder: "f-derived", page: "p-derived" };
  const day = "2027-03-10";
  const pages = [
    page("f-b", "Daily Notes", null, "folder"),
    page("f-derived", " Daily Notes ", null, "folder"),
    page("f-a", "Daily Notes", null, "folder"),
    page("nested", "Daily Notes", "f-a", "folder"),
    page("p-z", day, "f-b"),
    page("p-derived", ` ${day}`, "f-a"),
    page("p-a", day, "f-derived"),
    page("p-folder", day, "f-a", "folder"),
    page("p-elsewhere", day, "other"),
    page("p-nested", day, "nested"),
  ];
  it.each([
    ["the derived uuids win", ids, "f-derived", "p-derived"],
    ["without an account the smallest uuids win", null, "f-a", "p-a"],
  ])("%s", (_what, given, folder, found) => {
    const result = findDayNote(pages, day, given);
    expect(result.folder?.uuid).toBe(folder);
    expect(result.page?.uuid).toBe(found);
  });

  it("finds nothing for another day or without folders", () => {
    expect(findDayNote(pages, "2027-03-11", ids)).toMatchObject({ folder: { uuid: "f-derived" }, page: null });
    expect(findDayNote(pages.filter((p) => p.parentUuid !== null), day, ids)).toEqual({ folder: null, page: null });
  });
});
