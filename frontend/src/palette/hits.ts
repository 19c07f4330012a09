// The global search's hits: one per item, the module each kind opens in and
// the intent that takes the module to the item.

import { BookOpen, Calendar, FileText, FolderKanban, List, Mail, NotebookPen, SquareCheckBig, type LucideIcon } from "lucide-react";
import type { SearchHitDto } from "../client/types";
import type { Intent } from "../shell/kit/intents";
import type { ModuleId } from "../shell/kit/modules";

export interface HitKind {
  icon: LucideIcon;
  label: string;
  moduleId: ModuleId;
  intent(hit: SearchHitDto): Intent;
}

export const HIT_KINDS: Readonly<Record<string, HitKind>> = {
  note_page: { icon: NotebookPen, label: "Notes", moduleId: "notes", intent: (h) => ({ kind: "notes:open-page", uuid: h.uuid }) },
  note_block: { icon: FileText, label: "Notes", moduleId: "notes", intent: (h) => ({ kind: "notes:open-page", uuid: h.parentUuid }) },
  task: { icon: SquareCheckBig, label: "Todo", moduleId: "todo", intent: (h) => ({ kind: "todo:open-task", listId: h.parentId, taskId: h.id }) },
  task_list: { icon: List, label: "Todo", moduleId: "todo", intent: (h) => ({ kind: "todo:open-task", listId: h.id, taskId: null }) },
  event: {
    icon: Calendar,
    label: "Calendar",
    moduleId: "calendar",
    intent: (h) => ({ kind: "calendar:reveal-event", calendarId: h.parentId, startAt: h.extra }),
  },
  saved_page: {
    icon: BookOpen,
    label: "Reading",
    moduleId: "reading",
    intent: (h) => ({ kind: "reading:reveal-page", listId: h.parentId, pageId: h.id }),
  },
  project: {
    icon: FolderKanban,
    label: "Projects",
    moduleId: "projects",
    intent: (h) => ({ kind: "projects:open-item", projectId: h.id, itemUuid: null }),
  },
  project_item: {
    icon: FolderKanban,
    label: "Projects",
    moduleId: "projects",
    intent: (h) => ({ kind: "projects:open-item", projectId: h.parentId, itemUuid: h.uuid }),
  },
  email_message: {
    icon: Mail,
    label: "Email",
    moduleId: "email",
    intent: (h) => ({ kind: "email:open-message", folderUuid: h.parentUuid, messageId: h.id }),
  },
};

/** A note page and its blocks are one item; every other hit is its kind and uuid. */
function itemKey(hit: SearchHitDto): string {
  if (hit.kind === "note_block") return `page:${hit.parentUuid}`;
  if (hit.kind === "note_page") return `page:${hit.uuid}`;
  return `${hit.kind}:${hit.uuid}`;
}

/**
 * One hit per item (the lowest rank), best first, without the kinds of
 * modules that are not visible and kinds this interface cannot open.
 */
export function reduceHits(hits: readonly SearchHitDto[], visible: readonly ModuleId[]): SearchHitDto[] {
  const best = new Map<string, SearchHitDto>();
  for (const hit of hits) {
    const kind = HIT_KINDS[hit.kind];
    if (!kind || !visible.includes(kind.moduleId)) continue;
    const key = itemKey(hit);
    const kept = best.get(key);
    if (!kept || hit.rank < kept.rank) best.set(key, hit);
  }
  return [...best.values()].sort((a, b) => a.rank - b.rank);
}
