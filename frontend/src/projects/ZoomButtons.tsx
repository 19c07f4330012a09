import { TEXTS } from "./texts";
import { ZOOMS, type Zoom } from "./timeline";

/** The timeline's three zoom levels as pressed-or-not buttons. */
export function ZoomButtons({ zoom, onZoom }: { zoom: Zoom; onZoom(zoom: Zoom): void }) {
  return (
    <div role="group" aria-label={TEXTS.zoomGroup} className="flex shrink-0 rounded-md border bg-background p-0.5">
      {ZOOMS.map((z) => (
        <button
          key={z}
          type="button"
          aria-pressed={z === zoom}
          className={`rounded px-2.5 py-1 text-xs font-medium focus-visible:outline-2 focus-visible:outline-ring ${
            z === zoom ? "bg-primary text-primary-foreground" : "text-muted-foreground hover:bg-accent hover:text-foreground"
          }`}
          onClick={() => onZoom(z)}
        >
          {z}
        </button>
      ))}
    </div>
  );
}
