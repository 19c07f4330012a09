import { getClient } from "../client/getClient";
import { ModulePage } from "../shell/app/ModulePage";
import { paneKey, type PaneContextValue } from "../shell/app/paneContext";
import { useShell } from "../shell/app/shellContext";
import { ProjectList } from "./ProjectList";
import { ProjectSchedule } from "./ProjectSchedule";
import { STORAGE_KEYS, TEXTS } from "./texts";
import { useActiveProject } from "./useActiveProject";
import { useProjectDetail, useProjects } from "./useProjects";

/** The projects module: the project list in the rail, the selected project's schedule in the pane. */
export function ProjectsModule({ pane }: { pane: PaneContextValue }) {
  const client = getClient();
  const shell = useShell();
  const projects = useProjects(client);
  const [active, select] = useActiveProject(projects, paneKey(STORAGE_KEYS.activeProject, pane.index));
  const detail = useProjectDetail(client, active?.id ?? null);

  const sidebar = (
    <ProjectList
      projects={projects}
      activeUuid={active?.uuid ?? null}
      onSelect={(project) => {
        select(project);
        shell.closeDrawer();
      }}
    />
  );

  return (
    <ModulePage sidebar={sidebar} title={active?.name ?? TEXTS.moduleTitle}>
      {active ? (
        <ProjectSchedule key={active.uuid} project={active} detail={detail} narrow={shell.narrow} />
      ) : (
        <div className="flex h-full items-center justify-center p-6 text-sm text-muted-foreground">{TEXTS.noProject}</div>
      )}
    </ModulePage>
  );
}
