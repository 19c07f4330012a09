import type { ProjectDto } from "../client/types";
import { TEXTS } from "./texts";

/** The sidebar's list of projects; pressing one selects it. */
export function ProjectList({
  projects,
  activeUuid,
  onSelect,
}: {
  projects: readonly ProjectDto[];
  activeUuid: string | null;
  onSelect(project: ProjectDto): void;
}) {
  return (
    <nav aria-label={TEXTS.projectList} className="flex flex-col gap-0.5 px-2 py-2">
      <h2 className="px-2 pb-1 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{TEXTS.projectList}</h2>
      {projects.length === 0 ? (
        <p className="px-2 py-1 text-sm text-muted-foreground">{TEXTS.noProjects}</p>
      ) : (
        projects.map((project) => {
          const active = project.uuid === activeUuid;
          return (
            <button
              key={project.uuid}
              type="button"
              aria-current={active ? "true" : undefined}
              className={`truncate rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring ${
                active ? "bg-accent font-medium" : ""
              }`}
              onClick={() => onSelect(project)}
            >
              {project.name}
            </button>
          );
        })
      )}
    </nav>
  );
}
