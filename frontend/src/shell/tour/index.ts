export { TourProvider } from "./TourProvider";
export { TourSettings } from "./TourSettings";
export { startGuidedTour, onStartGuidedTour } from "./signal";
export { useTour } from "./useTour";
