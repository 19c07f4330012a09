// Where a menu opened at the pointer goes: at the pointer, moved back so that
// it stays a margin inside the window (flush with the margin when it is larger
// than the room there is).

export const MENU_MARGIN = 8;

export interface Size {
  width: number;
  height: number;
}

/** The menu's top-left corner for a press at (x, y). */
export function placeMenu(x: number, y: number, menu: Size, view: Size, margin = MENU_MARGIN): { left: number; top: number } {
  const fit = (at: number, size: number, room: number) => Math.max(margin, Math.min(at, room - margin - size));
  return { left: fit(x, menu.width, view.width), top: fit(y, menu.height, view.height) };
}
