// Where each page of an exported tree lands: one Markdown file per plain
// page, sub-pages in a folder named after their parent.
import type { NotePageDto } from "../../client/types";

export const UNTITLED_FILE = "Untitled";

/**
 * A title as a file or folder name: characters file systems refuse become
 * spaces, white space is collapsed. A name of dots only ("..") would step
 * out of the archive's folder when extracted, so it counts as no name.
 */
export function sanitizeFileName(title: string): string {
  const name = title.replace(/[\\/:*?"<>|]/g, " ").replace(/\s+/g, " ").trim();
  return name === "" || /^\.+$/.test(name) ? UNTITLED_FILE : name;
}

type ExportPage = Pick<NotePageDto, "uuid" | "parentUuid" | "title" | "position" | "kind">;

/** Page uuid → path of its Markdown file, in walk order, for the tree from `rootUuid`. */
export function pageExportPaths(pages: readonly ExportPage[], rootUuid: string): Map<string, string> {
  const children = new Map<string, ExportPage[]>();
  for (const page of pages) {
    if (page.parentUuid === null) continue;
    const list = children.get(page.parentUuid) ?? [];
    list.push(page);
    children.set(page.parentUuid, list);
  }
  const paths = new Map<string, string>();
  const taken = new Set<string>();
  // a parent chain that loops (sync can bring one) must not make the walk endless
  const visited = new Set<string>();

  const visit = (page: ExportPage, prefix: string) => {
    if (visited.has(page.uuid)) return;
    visited.add(page.uuid);
    const name = sanitizeFileName(page.title);
    if (page.kind === "page") {
      let path = `${prefix}${name}.md`;
      for (let k = 2; taken.has(path); k++) path = `${prefix}${name} (${k}).md`;
      taken.add(path);
      paths.set(page.uuid, path);
    }
    const under = [...(children.get(page.uuid) ?? [])].sort((a, b) => a.position - b.position || (a.uuid < b.uuid ? -1 : a.uuid > b.uuid ? 1 : 0));
    for (const child of under) visit(child, `${prefix}${name}/`);
  };

  const root = pages.find((p) => p.uuid === rootUuid);
  if (root) visit(root, "");
  return paths;
}
