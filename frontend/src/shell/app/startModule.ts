import { readLocal } from "../../services/storage";
import { DEFAULT_MODULE, isModuleId, type ModuleId } from "../kit/modules";

export const ACTIVE_MODULE_KEY = "qiro_active_module";

/** The first of the command line's module, the stored active module and "todo" that names one of the eight. */
export function chooseStartModule(fromCommandLine: string | null, stored: string | null): ModuleId {
  if (isModuleId(fromCommandLine)) return fromCommandLine;
  if (isModuleId(stored)) return stored;
  return DEFAULT_MODULE;
}

export const storedActiveModule = (): string | null => readLocal(ACTIVE_MODULE_KEY);
