// Widgets the "/" menu has just inserted. Their source editor takes the
// focus when it first shows; an empty widget already stored does not, so
// opening a page leaves the focus where it was.

const inserted = new Set<string>();

export function markNewWidget(blockId: string): void {
  inserted.add(blockId);
}

export function isNewWidget(blockId: string): boolean {
  return inserted.has(blockId);
}

export function forgetNewWidget(blockId: string): void {
  inserted.delete(blockId);
}
