import { createContext, useContext } from "react";

/** What a module shown in a pane knows of its pane. */
export interface PaneContextValue {
  id: string;
  index: number;
  moduleId: string;
  isActive: boolean;
}

export const PaneContext = createContext<PaneContextValue | null>(null);

export function usePane(): PaneContextValue | null {
  return useContext(PaneContext);
}

/** A per-pane storage key: the base key in the first pane, "<base>~<index+1>" in the others. */
export function paneKey(base: string, index: number): string {
  return index > 0 ? `${base}~${index + 1}` : base;
}
