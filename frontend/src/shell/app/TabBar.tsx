import { Ellipsis } from "lucide-react";
import { useState } from "react";
import { NavLink, useLocation, useNavigate } from "react-router";
import { ActionSheet } from "../kit/ActionSheet";
import { moduleForPath, type ModuleEntry } from "../kit/modules";
import { useShell } from "../kit/shellContext";

/** With five visible modules or fewer every one is a tab; with more, the first four and "More". */
export function splitTabs(visible: readonly ModuleEntry[]): { tabs: ModuleEntry[]; more: ModuleEntry[] } {
  if (visible.length <= 5) return { tabs: [...visible], more: [] };
  return { tabs: visible.slice(0, 4), more: visible.slice(4) };
}

const tabClass = (on: boolean) =>
  `flex flex-1 flex-col items-center gap-0.5 py-1.5 text-[11px] ${on ? "text-primary font-medium" : "text-muted-foreground"}`;

export function TabBar() {
  const shell = useShell();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [sheetOpen, setSheetOpen] = useState(false);
  const { tabs, more } = splitTabs(shell.visible);
  const current = moduleForPath(pathname);
  const moreOn = more.some((m) => m.id === current?.id);
  return (
    <nav aria-label="Apps" className="flex border-t bg-card pb-safe-bottom">
      {tabs.map((m) => (
        <NavLink key={m.id} to={m.path} className={tabClass(current?.id === m.id)}>
          <m.icon className="size-5" />
          {m.label}
        </NavLink>
      ))}
      {more.length > 0 && (
        <button type="button" className={tabClass(moreOn)} onClick={() => setSheetOpen(true)}>
          <Ellipsis className="size-5" />
          More
        </button>
      )}
      <ActionSheet
        open={sheetOpen}
        title="More"
        onClose={() => setSheetOpen(false)}
        items={more.map((m) => ({
          key: m.id,
          label: m.label,
          icon: <m.icon className="size-4" />,
          onSelect: () => {
            shell.closeDrawer();
            navigate(m.path);
          },
        }))}
      />
    </nav>
  );
}
