/** A page title from a file name: without a final .md, .markdown or .txt (any case). */
export function importTitle(fileName: string): string {
  return fileName.replace(/\.(?:md|markdown|txt)$/i, "").trim() || "Untitled import";
}
