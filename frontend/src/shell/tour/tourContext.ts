import { createContext } from "react";
import type { TourMode } from "./tourState";

export interface TourContextValue {
  mode: TourMode;
  setMode(mode: TourMode): void;
  startTour(): void;
}

export const TourContext = createContext<TourContextValue | null>(null);
