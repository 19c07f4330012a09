import { describe, expect, it } from "vitest";
import type { SearchHitDto } from "../client/types";
import { MODULES } from "../shell/kit/modules";
import { HIT_KINDS, reduceHits } from "./hits";

const hit = (kind: string, uuid: string, rank: number, more: Partial<SearchHitDto> = {}): SearchHitDto => ({
  kind,
  id: null,
  uuid,
  title: uuid,
  snippet: "",
  rank,
  context: null,
  parentId: null,
  parentUuid: null,
  extra: null,
  ...more,
});

const ALL = MODULES.map((m) => m.id);
const keys = (hits: SearchHitDto[]) => hits.map((h) => `${h.kind}:${h.uuid}@${h.rank}`);

describe("reduceHits", () => {
  it.each<[string, SearchHitDto[], string[]]>([
    [
      "two blocks and their page → one row of the lowest rank",
      [hit("note_block", "b1", 3, { parentUuid: "p" }), hit("note_page", "p", 2), hit("note_block", "b2", 1, { parentUuid: "p" })],
      ["note_block:b2@1"],
    ],
    [
      "the same uuid in two kinds stays two items, sorted by rank",
      [hit("task", "x", 5), hit("project", "x", 4), hit("task", "x", 6)],
      ["project:x@4", "task:x@5"],
    ],
    ["kinds nothing opens are dropped", [hit("mystery", "m", 1), hit("event", "e", 2)], ["event:e@2"]],
  ])("%s", (_, hits, expected) => {
    expect(keys(reduceHits(hits, ALL))).toEqual(expected);
  });

  it("drops mail hits while the email module is hidden", () => {
    const hits = [hit("email_message", "m", 1), hit("task", "t", 2)];
    expect(keys(reduceHits(hits, ALL.filter((id) => id !== "email")))).toEqual(["task:t@2"]);
  });
});

describe("hit intents", () => {
  it.each<[string, Partial<SearchHitDto>, object]>([
    ["note_block", { parentUuid: "p" }, { kind: "notes:open-page", uuid: "p" }],
    ["task", { id: 7, parentId: 3 }, { kind: "todo:open-task", listId: 3, taskId: 7 }],
    ["task_list", { id: 3 }, { kind: "todo:open-task", listId: 3, taskId: null }],
    ["event", { parentId: 2, extra: "2026-12-17T09:00" }, { kind: "calendar:reveal-event", calendarId: 2, startAt: "2026-12-17T09:00" }],
    ["project_item", { parentId: 4 }, { kind: "projects:open-item", projectId: 4, itemUuid: "u" }],
    ["email_message", { id: 9, parentUuid: "f" }, { kind: "email:open-message", folderUuid: "f", messageId: 9 }],
  ])("%s", (kind, more, intent) => {
    expect(HIT_KINDS[kind].intent(hit(kind, "u", 1, more))).toEqual(intent);
  });
});
