// The page history panel and the point-in-time view the notes page shows.
export { PageHistoryPanel } from "./PageHistoryPanel";
export { PointInTimeView } from "./PointInTimeView";
