import { useCallback } from "react";
import type { CalyraClient } from "../client/client";
import { asList, asMap } from "../client/answerShape";
import { useLiveQuery } from "../client/liveQuery";
import type { ProjectDetailDto, ProjectDto } from "../client/types";

const NO_PROJECTS: ProjectDto[] = [];
const NO_DETAIL: ProjectDetailDto = { items: [], links: [] };
const NOTHING_LOADED: { projectId: number | null; detail: ProjectDetailDto } = { projectId: null, detail: NO_DETAIL };

/** The user's projects, kept current. */
export function useProjects(client: CalyraClient): ProjectDto[] {
  const fetcher = useCallback(() => client.listProjects().then(asList), [client]);
  return useLiveQuery(client, fetcher, NO_PROJECTS, "projects/list");
}

/**
 * The items and links of one project, kept current; empty lists without a
 * project, and while a newly selected project's detail has not arrived (so
 * the previous project's rows are never shown under the new one's name).
 */
export function useProjectDetail(client: CalyraClient, projectId: number | null): ProjectDetailDto {
  const fetcher = useCallback(
    async () => ({ projectId, detail: projectId === null ? NO_DETAIL : asMap(await client.projectDetail(projectId)) }),
    [client, projectId],
  );
  const loaded = useLiveQuery(client, projectId === null ? null : fetcher, NOTHING_LOADED, "projects/detail");
  return loaded.projectId === projectId ? loaded.detail : NO_DETAIL;
}
