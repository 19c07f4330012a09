import { useEffect, useState } from "react";
import { readAppearance, readTheme, setAppearance, setTheme, subscribeTheme, THEMES, type ThemeInfo } from "../shell/theme/theme";
import { noteClass, Section } from "./parts";
import * as T from "./texts";

/** The page colour with two soft washes and a short bar in the primary colour. */
function Swatch({ swatch }: { swatch: ThemeInfo["swatch"] }) {
  return (
    <span
      aria-hidden
      className="relative block h-10 w-full overflow-hidden rounded-md border"
      style={{
        backgroundColor: swatch.page,
        backgroundImage: `radial-gradient(circle at 15% 20%, ${swatch.wash} 0, transparent 55%), radial-gradient(circle at 85% 90%, ${swatch.wash} 0, transparent 55%)`,
      }}
    >
      <span className="absolute bottom-2 left-2 h-1.5 w-8 rounded-full" style={{ backgroundColor: swatch.primary }} />
    </span>
  );
}

function useLook() {
  const [look, setLook] = useState(() => ({ theme: readTheme(), appearance: readAppearance() }));
  useEffect(() => subscribeTheme(() => setLook({ theme: readTheme(), appearance: readAppearance() })), []);
  return look;
}

export function AppearanceSection() {
  const { theme, appearance } = useLook();
  return (
    <Section title={T.APPEARANCE}>
      <fieldset className="grid grid-cols-3 gap-2">
        <legend className="sr-only">{T.THEME_LEGEND}</legend>
        {THEMES.map((t) => (
          <label
            key={t.id}
            className={`flex cursor-pointer flex-col gap-1.5 rounded-lg border p-2 text-sm has-[:focus-visible]:ring-2 has-[:focus-visible]:ring-ring ${
              theme === t.id ? "border-primary bg-accent" : "hover:bg-accent/50"
            }`}
          >
            <input type="radio" name="theme" value={t.id} checked={theme === t.id} onChange={() => setTheme(t.id)} className="sr-only" />
            <Swatch swatch={t.swatch} />
            <span className="font-medium">{t.label}</span>
            <span className="text-xs text-muted-foreground max-[420px]:hidden">{t.hint}</span>
          </label>
        ))}
      </fieldset>
      <fieldset className="flex flex-wrap gap-x-4 gap-y-1 pt-1">
        <legend className="sr-only">{T.LOOK_LEGEND}</legend>
        {T.LOOK_CHOICES.map((c) => (
          <label key={c.value} className="flex cursor-pointer items-baseline gap-1.5 text-sm">
            <input
              type="radio"
              name="appearance"
              value={c.value}
              checked={appearance === c.value}
              onChange={() => setAppearance(c.value)}
            />
            <span>{c.label}</span>
            {c.hint && <span className="text-xs text-muted-foreground">{c.hint}</span>}
          </label>
        ))}
      </fieldset>
      <p className={noteClass}>{T.DEVICE_ONLY}</p>
    </Section>
  );
}
