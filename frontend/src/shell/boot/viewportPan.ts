// Keeps the page's frame under the visible part of the window when a mobile
// keyboard or zoom pans the visual viewport: the body's top follows
// --viewport-pan. Without a visual viewport nothing is done.

function panOf(viewport: VisualViewport): number {
  return viewport.offsetTop > 1 ? Math.round(viewport.offsetTop) : 0;
}

/** Starts following the visual viewport; returns a function that stops. */
export function startViewportPan(win: Window = window): () => void {
  const viewport = win.visualViewport;
  if (!viewport) return () => {};
  const root = win.document.documentElement;
  const update = () => root.style.setProperty("--viewport-pan", `${panOf(viewport)}px`);
  update();
  viewport.addEventListener("resize", update);
  viewport.addEventListener("scroll", update);
  win.addEventListener("orientationchange", update);
  win.addEventListener("focusout", update);
  return () => {
    viewport.removeEventListener("resize", update);
    viewport.removeEventListener("scroll", update);
    win.removeEventListener("orientationchange", update);
    win.removeEventListener("focusout", update);
  };
}
