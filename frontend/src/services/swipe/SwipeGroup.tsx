import { createContext, useContext, useRef, type ReactNode } from "react";

/** Within a group at most one row is open: opening one closes the other. */
export interface SwipeGroupValue {
  /** a row opened; `close` shuts it again */
  opened(close: () => void): void;
  /** a row closed by itself */
  closed(close: () => void): void;
}

export const SwipeGroupContext = createContext<SwipeGroupValue | null>(null);

/** Rows inside share one open slot; rows outside any group are independent. */
export function SwipeGroup({ children }: { children: ReactNode }) {
  const open = useRef<(() => void) | null>(null);
  const value = useRef<SwipeGroupValue>({
    opened(close) {
      if (open.current && open.current !== close) open.current();
      open.current = close;
    },
    closed(close) {
      if (open.current === close) open.current = null;
    },
  }).current;
  return <SwipeGroupContext.Provider value={value}>{children}</SwipeGroupContext.Provider>;
}

export const useSwipeGroup = () => useContext(SwipeGroupContext);
