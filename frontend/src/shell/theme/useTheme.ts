import { useSyncExternalStore } from "react";
import { isDark, readAppearance, readTheme, subscribeTheme, type Appearance, type ThemeId } from "./theme";

export interface Look {
  theme: ThemeId;
  appearance: Appearance;
  dark: boolean;
}

// A snapshot must be stable between changes, so it is the text of the three
// values and the record is rebuilt from it.
function snapshot(): string {
  return `${readTheme()}|${readAppearance()}|${isDark() ? 1 : 0}`;
}

/** The current theme, appearance and darkness; redraws on every change. */
export function useTheme(): Look {
  const text = useSyncExternalStore(subscribeTheme, snapshot, snapshot);
  const [theme, appearance, dark] = text.split("|");
  return { theme: theme as ThemeId, appearance: appearance as Appearance, dark: dark === "1" };
}
