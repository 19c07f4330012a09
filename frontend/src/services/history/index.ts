// The history services other modules use: the sentence renderer, the
// grouping of note edits, the time texts and the entity-history list.
export { groupBursts, firstEntry, type FeedItem } from "./bursts";
export { EntityHistoryList, type EntityHistoryListProps } from "./EntityHistoryList";
export { renderEntry, type HistoryModule, type Rendering } from "./render";
export { entryTime, originText, relativeTime } from "./time";
