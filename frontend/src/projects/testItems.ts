// Item records for the module's tests: an undated leaf at position 1000
// named after its uuid, with the given fields over it.
import type { ProjectItemDto } from "../client/types";

export function testItem(uuid: string, fields: Partial<ProjectItemDto> = {}): ProjectItemDto {
  return {
    uuid,
    parentUuid: null,
    name: uuid,
    startDate: null,
    endDate: null,
    isMilestone: false,
    percentComplete: 0,
    notApplicable: false,
    notes: "",
    position: 1000,
    ...fields,
  };
}
