// A link written as a plain path ("/reset-password?token=…") opens the
// matching hash route ("/#/reset-password?token=…"). The root and any URL that
// already has a fragment are left alone. The address is rewritten in place,
// before the router starts, so the page is not loaded twice.

/** The address to move to, or null when the location stays. */
export function hashRouteFor(pathname: string, search: string, hash: string): string | null {
  if (pathname === "/" || hash !== "") return null;
  return `/#${pathname}${search}`;
}

export function redirectPlainPath(win: Window = window): void {
  const { pathname, search, hash } = win.location;
  const target = hashRouteFor(pathname, search, hash);
  if (target !== null) win.history.replaceState(win.history.state, "", target);
}
