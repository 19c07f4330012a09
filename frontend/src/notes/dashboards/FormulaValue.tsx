import { TriangleAlert } from "lucide-react";
import { useMemo } from "react";
import type { NoteDbTableDto } from "../../client/types";
import type { FormulaWidget } from "./config";
import { evaluateFormula, formulaRefs, parseFormula } from "./formula";
import { useTablesData } from "./useWidgetData";
import { formulaText, NO_VALUE, referencedTables } from "./widgets";

function Warning({ message }: { message: string }) {
  return (
    <p
      role="status"
      data-formula-error
      className="inline-flex max-w-full items-start gap-1.5 rounded-md bg-amber-100 px-2 py-1 text-xs text-amber-900 dark:bg-amber-950 dark:text-amber-200"
    >
      <TriangleAlert aria-hidden className="mt-px size-3.5 shrink-0" />
      <span className="min-w-0 break-words">{message}</span>
    </p>
  );
}

/** A formula's value over the tables it names; its errors as a warning, never a failure. */
export function FormulaValue({ widget, tables }: { widget: FormulaWidget; tables: readonly NoteDbTableDto[] }) {
  const parsed = useMemo(() => parseFormula(widget.formula), [widget.formula]);
  const refs = useMemo(() => (parsed.ok ? formulaRefs(parsed.ast) : []), [parsed]);
  const read = useMemo(() => referencedTables(tables, refs), [tables, refs]);
  const data = useTablesData(read);
  if (!parsed.ok) return <Warning message={parsed.error.message} />;
  if (!data) return <p className="text-3xl font-semibold tabular-nums">{NO_VALUE}</p>;
  const result = evaluateFormula(parsed.ast, data);
  if (!result.ok) return <Warning message={result.error.message} />;
  return (
    <p data-formula-value className="text-3xl font-semibold tabular-nums">
      {formulaText(result.value, widget, refs, data)}
    </p>
  );
}
