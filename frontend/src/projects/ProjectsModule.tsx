import { useCallback, useMemo, useState } from "react";
import { getClient } from "../client/getClient";
import type { ProjectDto } from "../client/types";
import { confirmBox } from "../services/dialogs";
import { isEmptyFilter, ownTagsPredicate, useEntityTags, useViewFilter } from "../services/tags";
import { splitForSidebar, useVaultMembership, VaultSection } from "../services/vaults";
import { ModulePage } from "../shell/kit/ModulePage";
import { paneKey, type PaneContextValue } from "../shell/kit/paneContext";
import { useShell } from "../shell/kit/shellContext";
import { useIntent } from "../shell/kit/useIntent";
import { NewProjectInput, ProjectEntry, ProjectList } from "./ProjectList";
import { ProjectView } from "./ProjectView";
import { computeSchedule, projectPercent } from "./schedule";
import { STORAGE_KEYS, TEXTS } from "./texts";
import { useActiveProject } from "./useActiveProject";
import { useProjectDetail, useProjects } from "./useProjects";

export const OPEN_ITEM_INTENT = "projects:open-item";

/** The projects module: the project list in the rail, the selected project's outline in the pane. */
export function ProjectsModule({ pane }: { pane: PaneContextValue }) {
  const client = getClient();
  const shell = useShell();
  const projects = useProjects(client);
  const tags = useEntityTags();
  const { filter } = useViewFilter();
  const membership = useVaultMembership(client);
  const [active, select] = useActiveProject(projects, paneKey(STORAGE_KEYS.activeProject, pane.index));
  const detail = useProjectDetail(client, active?.id ?? null);
  const schedule = useMemo(() => computeSchedule(detail.items, detail.links), [detail]);
  const percent = useMemo(() => projectPercent(detail.items, schedule), [detail.items, schedule]);

  // an item asked for by search: its project is selected once listed, then the row once shown
  const [wanted, setWanted] = useState<{ projectId: number; itemUuid: string | null } | null>(null);
  useIntent([OPEN_ITEM_INTENT], (intent) => {
    if (typeof intent.projectId !== "number") return;
    setWanted({ projectId: intent.projectId, itemUuid: typeof intent.itemUuid === "string" ? intent.itemUuid : null });
  });
  const wantedProject = wanted ? projects.find((p) => p.id === wanted.projectId) : undefined;
  if (wanted && wantedProject && wantedProject.uuid !== active?.uuid) select(wantedProject);
  if (wanted && wantedProject && wantedProject.uuid === active?.uuid && wanted.itemUuid === null) setWanted(null);
  const itemOpened = useCallback(() => setWanted(null), []);

  const passes = useMemo(() => (isEmptyFilter(filter) ? null : ownTagsPredicate("project", tags, filter)), [tags, filter]);
  const { normal, vaulted, visible } = useMemo(() => splitForSidebar(projects, membership, "projects", passes), [projects, membership, passes]);

  const choose = (project: ProjectDto) => {
    select(project);
    shell.closeDrawer();
  };
  const remove = async (project: ProjectDto) => {
    if (!(await confirmBox(TEXTS.deleteProject(project.name)))) return;
    await client.deleteProject(project.id).catch(() => {});
  };

  const sidebar = (
    <>
      <ProjectList
        projects={normal}
        anyProject={projects.length > 0}
        activeUuid={active?.uuid ?? null}
        activePercent={percent}
        onSelect={choose}
        onDelete={(p) => void remove(p)}
      />
      <VaultSection
        moduleId="projects"
        vaults={membership.vaults}
        members={membership.members}
        containers={vaulted}
        visible={visible}
        client={client}
        renderContainer={(p) => (
          <ProjectEntry
            project={p}
            active={p.uuid === active?.uuid}
            percent={percent}
            onSelect={() => choose(p)}
            onDelete={() => void remove(p)}
          />
        )}
      />
      <NewProjectInput onAdd={(name) => void client.addProject(name).catch(() => {})} />
    </>
  );

  return (
    <ModulePage sidebar={sidebar} title={active?.name ?? TEXTS.moduleTitle}>
      {active ? (
        <ProjectView
          key={active.uuid}
          project={active}
          detail={detail}
          schedule={schedule}
          percent={percent}
          narrow={shell.narrow}
          openItem={wanted && wantedProject?.uuid === active.uuid ? wanted.itemUuid : null}
          onItemOpened={itemOpened}
        />
      ) : (
        <div className="flex h-full items-center justify-center p-6 text-sm text-muted-foreground">{TEXTS.noProject}</div>
      )}
    </ModulePage>
  );
}
