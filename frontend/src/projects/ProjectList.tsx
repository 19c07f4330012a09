import { Trash2 } from "lucide-react";
import { useState } from "react";
import { DocsLink } from "../client/links";
import type { ProjectDto } from "../client/types";
import { PercentBadge } from "./PercentBadge";
import { TEXTS } from "./texts";

export interface ProjectListProps {
  projects: readonly ProjectDto[];
  /** whether the account has any project at all (the list may be filtered or vaulted) */
  anyProject: boolean;
  activeUuid: string | null;
  activePercent: number | null;
  onSelect(project: ProjectDto): void;
  onDelete(project: ProjectDto): void;
}

/** The sidebar's projects; pressing one selects it, the selected one shows its percentage. */
export function ProjectList({ projects, anyProject, activeUuid, activePercent, onSelect, onDelete }: ProjectListProps) {
  return (
    <nav aria-label={TEXTS.projectList} className="flex flex-col gap-0.5 px-2 py-2">
      <h2 className="px-2 pb-1 text-xs font-semibold uppercase tracking-wide text-muted-foreground">{TEXTS.projectList}</h2>
      {!anyProject && (
        <p className="px-2 py-1 text-sm text-muted-foreground">
          {TEXTS.noProjects} <DocsLink slug={TEXTS.docsSlug} className="text-primary hover:underline" />
        </p>
      )}
      {projects.map((project) => (
        <ProjectEntry
          key={project.uuid}
          project={project}
          active={project.uuid === activeUuid}
          percent={activePercent}
          onSelect={() => onSelect(project)}
          onDelete={() => onDelete(project)}
        />
      ))}
    </nav>
  );
}

/** One project of the sidebar (also inside an open vault). */
export function ProjectEntry({
  project,
  active,
  percent,
  onSelect,
  onDelete,
}: {
  project: ProjectDto;
  active: boolean;
  percent: number | null;
  onSelect(): void;
  onDelete(): void;
}) {
  return (
    <div className={`group flex items-center rounded-md hover:bg-accent ${active ? "bg-accent" : ""}`}>
      <button
        type="button"
        aria-current={active ? "true" : undefined}
        className={`flex min-w-0 flex-1 items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm focus-visible:outline-2 focus-visible:outline-ring ${
          active ? "font-medium" : ""
        }`}
        onClick={onSelect}
      >
        <span className="min-w-0 flex-1 truncate">{project.name}</span>
      </button>
      {active && <PercentBadge percent={percent} />}
      <button
        type="button"
        aria-label={TEXTS.deleteProjectLabel(project.name)}
        className="mx-1 rounded p-1 text-muted-foreground opacity-0 hover:text-destructive focus-visible:opacity-100 focus-visible:outline-2 focus-visible:outline-ring group-hover:opacity-100"
        onClick={onDelete}
      >
        <Trash2 className="size-3.5" aria-hidden />
      </button>
    </div>
  );
}

/** The sidebar's input for a new project: Enter adds the trimmed name and clears it. */
export function NewProjectInput({ onAdd }: { onAdd(name: string): void }) {
  const [text, setText] = useState("");
  return (
    <form
      className="px-3 py-2"
      onSubmit={(e) => {
        e.preventDefault();
        const name = text.trim();
        if (name === "") return;
        onAdd(name);
        setText("");
      }}
    >
      <input
        value={text}
        onChange={(e) => setText(e.target.value)}
        placeholder={TEXTS.newProject}
        aria-label={TEXTS.newProject}
        className="w-full rounded-md border bg-background px-2 py-1.5 text-sm focus-visible:outline-2 focus-visible:outline-ring"
      />
    </form>
  );
}
