import { useMediaQuery } from "../../services/useMediaQuery";

export const NARROW_QUERY = "(width < 768px)";

/** True while the viewport is narrower than 768 CSS pixels. */
export function useNarrow(): boolean {
  return useMediaQuery(NARROW_QUERY);
}
