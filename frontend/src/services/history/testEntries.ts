// A history entry for tests: a local update of a task unless told otherwise.
import type { HistoryEntryDto } from "../../client/types";

export function historyEntry(fields: Partial<HistoryEntryDto> = {}): HistoryEntryDto {
  return {
    id: 1,
    entityType: "task",
    entityUuid: "e1",
    operation: "update",
    field: null,
    value: null,
    opTimestamp: "2026-03-04 10:00:00.000",
    recordedAt: "2026-03-04 10:00:00.000",
    origin: "local",
    deviceId: null,
    scopeUuid: null,
    entityLabel: null,
    scopeLabel: null,
    ...fields,
  };
}
