// The user's data in the web edition: every client method that reads or
// changes it calls the engine operation of the same name with the same
// arguments in order. Those whose arguments need converting are written out
// in WebClient; the rest are installed from the engine's operation table.

import { API_METHODS } from "../api";
import { operations, type OperationSpec } from "../engine/operations.generated";

const apiMethods = new Set<string>(API_METHODS);

/** Parses a JSON result; numbers, plain texts and bytes come back as they are. */
export function engineResult(spec: OperationSpec, raw: unknown): unknown {
  if ((spec.result === "json" || spec.result === "optionalJson") && typeof raw === "string") return JSON.parse(raw);
  return raw;
}

export function operationSpec(name: string): OperationSpec {
  const spec = operations.find((op) => op.name === name);
  if (!spec) throw new Error(`the browser engine has no operation ${name}`);
  return spec;
}

/** The client methods served by the engine operation of the same name, arguments unchanged. */
export function directOperations(written: (name: string) => boolean): OperationSpec[] {
  return operations.filter((op) => apiMethods.has(op.name) && !written(op.name));
}
