// The projects module's storage keys and the texts it shows, in one place.

export const STORAGE_KEYS = {
  /** The selected project's uuid (with the pane suffix in a second pane). */
  activeProject: "qiro_projects_active_project",
} as const;

export const TEXTS = {
  moduleTitle: "Projects",
  projectList: "Projects",
  noProjects: "No projects yet.",
  noProject: "Create a project to get started.",
  emptyProject: "This project has no items yet.",
  outlineLabel: "Project outline",
  wbsHeader: "WBS",
  nameHeader: "Task name",
  untitled: "(untitled)",
  milestone: "Milestone",
  timelineLabel: "Gantt timeline",
  zoomGroup: "Timeline zoom",
} as const;
