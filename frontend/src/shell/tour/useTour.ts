import { useContext } from "react";
import { TourContext, type TourContextValue } from "./tourContext";

/** The tips' mode and the tour's start, from the provider the shell mounts. */
export function useTour(): TourContextValue {
  const value = useContext(TourContext);
  if (!value) throw new Error("useTour must be used inside the tour provider");
  return value;
}
