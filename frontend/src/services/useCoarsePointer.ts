import { useMediaQuery } from "./useMediaQuery";

/** True while the main pointer is a coarse one (a finger on a touch screen). */
export function useCoarsePointer(): boolean {
  return useMediaQuery("(pointer: coarse)");
}
