// The Markdown pieces the notes screens call, each loaded on first use.
import type { CalyraClient } from "../../client/client";
import type { NotePageDto } from "../../client/types";
import type { ImportOptions } from "./importFile";

export function exportPageTree(client: CalyraClient, pages: readonly NotePageDto[], rootUuid: string): Promise<void> {
  return import("./exportTree").then((m) => m.exportPageTree(client, pages, rootUuid));
}

export function importMarkdownFile(client: CalyraClient, parent: string | null, file: File, options?: ImportOptions): Promise<string> {
  return import("./importFile").then((m) => m.importMarkdownFile(client, parent, file, options));
}
