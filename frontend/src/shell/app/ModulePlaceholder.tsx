import { moduleById } from "./registry";
import type { PaneContextValue } from "./paneContext";
import { ModulePage } from "./ModulePage";
import { FilterButton } from "../../services/tags/FilterButton";

/** Stands in for a module until it is built: its label and its pane. */
export function ModulePlaceholder({ pane }: { pane: PaneContextValue }) {
  const label = moduleById(pane.moduleId)?.label ?? pane.moduleId;
  return (
    <ModulePage
      sidebar={
        <p className="px-3 py-2 text-sm text-muted-foreground">{label}</p>
      }
    >
      <div className="flex justify-end px-3 pt-2">
        <FilterButton />
      </div>
      <div className="flex h-full flex-col items-center justify-center gap-1 text-sm text-muted-foreground">
        <p className="text-base font-medium text-foreground">{label}</p>
        <p>
          Pane {pane.id}
          {pane.isActive ? " (active)" : ""}
        </p>
      </div>
    </ModulePage>
  );
}
