// Ctrl+Space toggles the command palette anywhere, except inside a field
// that gives the key a meaning of its own (the widget source editor's
// reference picker, which its button names "Ctrl+Space"): there the key is
// the field's. Such a field carries the attribute data-own-ctrl-space.

/** Whether a key pressed on `target` was pressed inside a field that keeps Ctrl+Space for itself. */
export function keptByField(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest("[data-own-ctrl-space]") !== null;
}
