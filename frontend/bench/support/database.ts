// Seeding tens of thousands of rows through the commands takes longer than
// the benchmark itself, so the large cases make one real row through its
// command and copy it in the device's database file with sqlite3, with new
// uuids and texts. Search indexes follow by their triggers.
import { execFileSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { join } from "node:path";
import type { Device } from "../../tests/browser/support/realRoad";

/** The signed-in account's database file in the device's data folder. */
export function databaseOf(device: Device): string {
  const found: string[] = [];
  const walk = (folder: string) => {
    for (const entry of readdirSync(folder, { withFileTypes: true })) {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (entry.name.endsWith(".db") && folder.endsWith("users")) found.push(path);
    }
  };
  walk(device.folder);
  if (found.length !== 1) throw new Error(`expected one account database in ${device.folder}, found ${found.length}`);
  return found[0];
}

/** Runs `sql` on the device's database beside the running bridge (sqlite's own locking keeps the two apart). */
export function runSql(device: Device, sql: string): string {
  return execFileSync("sqlite3", ["-bail", databaseOf(device)], {
    input: `.timeout 60000\n${sql}\n`,
    encoding: "utf8",
    maxBuffer: 64 * 1024 * 1024,
  });
}

/** A row of `table` as sqlite's JSON output gives it. */
export function rowsOf<T = Record<string, unknown>>(device: Device, sql: string): T[] {
  const out = execFileSync("sqlite3", ["-json", databaseOf(device), sql], { encoding: "utf8", maxBuffer: 64 * 1024 * 1024 });
  return out.trim() === "" ? [] : (JSON.parse(out) as T[]);
}

/** A random version-4 uuid as an SQL expression, new for every row. */
export const UUID_SQL =
  "lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-' || " +
  "substr('89ab', 1 + abs(random()) % 4, 1) || substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)))";

/** Common words, so that a search word matches a share of the rows as it would in a user's years of notes. */
export const WORDS = [
  "meeting", "project", "report", "review", "budget", "garden", "kitchen", "call", "email", "plan",
  "draft", "team", "client", "invoice", "travel", "book", "order", "fix", "update", "design",
  "market", "school", "doctor", "car", "house", "paint", "music", "friend", "family", "weekly",
  "monthly", "notes", "ideas", "recipe", "dinner", "lunch", "shop", "buy", "sell", "list",
  "summary", "goal", "health", "sport", "run", "walk", "read", "write", "study", "exam",
];

/**
 * An SQL text of `count` words for row number `i` (an SQL expression),
 * the same for the same row in every run.
 */
export function wordsSql(i: string, count: number): string {
  const list = `'${JSON.stringify(WORDS)}'`;
  const parts = Array.from({ length: count }, (_, k) => `json_extract(${list}, '$[' || (((${i}) * ${7919 + k * 104729} + ${k * 31}) % ${WORDS.length}) || ']')`);
  return parts.join(" || ' ' || ");
}

/**
 * Copies the row `templateId` of `table` `count` times; `set` gives SQL
 * expressions for the columns that differ, over `n.i` (0 to count − 1).
 */
export function cloneRows(device: Device, table: string, templateId: number, count: number, set: Record<string, string>): void {
  const columns = rowsOf<{ name: string }>(device, `PRAGMA table_info(${table})`)
    .map((c) => c.name)
    .filter((name) => name !== "id");
  for (const name of Object.keys(set)) if (!columns.includes(name)) throw new Error(`${table} has no column ${name}`);
  const values = columns.map((name) => set[name] ?? `t.${name}`);
  runSql(
    device,
    `BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${count - 1})
INSERT INTO ${table} (${columns.join(", ")}) SELECT ${values.join(", ")} FROM n, ${table} t WHERE t.id = ${templateId};
COMMIT;`,
  );
}
