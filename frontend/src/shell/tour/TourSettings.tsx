import { Compass } from "lucide-react";
import { startGuidedTour } from "./signal";
import { TEXT } from "./texts";
import type { TourMode } from "./tourState";
import { useTour } from "./useTour";

const CHOICES: { mode: TourMode; label: string; hint: string }[] = [
  { mode: "auto", label: TEXT.auto, hint: TEXT.autoHint },
  { mode: "off", label: TEXT.off, hint: TEXT.offHint },
];

/** The settings section "Tips & tour": the tips' mode and the tour's restart (which closes the settings). */
export function TourSettings({ onCloseSettings }: { onCloseSettings(): void }) {
  const { mode, setMode } = useTour();
  return (
    <section aria-labelledby="tour-settings-title" className="space-y-2">
      <h3 id="tour-settings-title" className="text-sm font-semibold">
        {TEXT.section}
      </h3>
      <fieldset className="space-y-1.5">
        <legend className="sr-only">{TEXT.legend}</legend>
        {CHOICES.map((c) => (
          <label key={c.mode} className="flex cursor-pointer items-start gap-2 text-sm">
            <input type="radio" name="tour-mode" value={c.mode} checked={mode === c.mode} onChange={() => setMode(c.mode)} className="mt-1" />
            <span>
              <span className="font-medium">{c.label}</span>
              <span className="block text-muted-foreground">{c.hint}</span>
            </span>
          </label>
        ))}
      </fieldset>
      <button
        type="button"
        className="inline-flex items-center gap-2 rounded-md border px-3 py-1.5 text-sm hover:bg-accent focus-visible:outline-2"
        onClick={() => {
          onCloseSettings();
          startGuidedTour();
        }}
      >
        <Compass aria-hidden className="size-4" />
        {TEXT.take}
      </button>
    </section>
  );
}
