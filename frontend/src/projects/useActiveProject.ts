import { useCallback, useState } from "react";
import type { ProjectDto } from "../client/types";
import { readLocal, removeLocal, writeLocal } from "../services/storage";

/**
 * The selected project, kept under `storageKey`. A stored uuid that names no
 * project falls back to the first project of the list; with no projects
 * nothing is selected.
 */
export function useActiveProject(
  projects: readonly ProjectDto[],
  storageKey: string,
): [ProjectDto | null, (project: ProjectDto | null) => void] {
  const [stored, setStored] = useState(() => ({ key: storageKey, uuid: readLocal(storageKey) }));
  // A pane that changes places reads the key of its new place.
  let uuid = stored.uuid;
  if (stored.key !== storageKey) {
    uuid = readLocal(storageKey);
    setStored({ key: storageKey, uuid });
  }
  const select = useCallback(
    (project: ProjectDto | null) => {
      setStored({ key: storageKey, uuid: project?.uuid ?? null });
      if (project) writeLocal(storageKey, project.uuid);
      else removeLocal(storageKey);
    },
    [storageKey],
  );
  const active = projects.find((p) => p.uuid === uuid) ?? projects[0] ?? null;
  return [active, select];
}
