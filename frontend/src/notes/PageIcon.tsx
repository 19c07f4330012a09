import { Database, FileText, Folder } from "lucide-react";
import type { NotePageDto } from "../client/types";

/** The page's own icon (an emoji), else the symbol of its kind. */
export function PageIcon({ page }: { page: Pick<NotePageDto, "icon" | "kind"> }) {
  if (page.icon) return <span aria-hidden className="inline-flex size-4 shrink-0 items-center justify-center text-sm leading-none">{page.icon}</span>;
  const Icon = page.kind === "folder" ? Folder : page.kind === "database" ? Database : FileText;
  return <Icon aria-hidden className="size-4 shrink-0 text-muted-foreground" />;
}
