// Where a case's time goes, when QIRO_BENCH_PROFILE is set: the browser's
// own performance trace over the case's work (script, style, layout, paint
// on the page's main thread) and the script functions that took the most
// of it, printed under the case's figure.
import type { CDPSession, Page, Request } from "playwright-core";

export const profiling = process.env.QIRO_BENCH_PROFILE !== undefined;

interface TraceEvent {
  name: string;
  ph: string;
  ts: number;
  dur?: number;
  tid: number;
  pid: number;
  args?: { data?: { frame?: string } };
}

interface CpuProfile {
  nodes: ProfileNode[];
  samples: number[];
  startTime: number;
  endTime: number;
}

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
  hitCount?: number;
  children?: number[];
}

/** The main-thread events summed, in ms, by what a performance panel groups them as. */
const GROUPS: Record<string, string> = {
  FunctionCall: "script",
  EvaluateScript: "script",
  TimerFire: "script",
  FireAnimationFrame: "script",
  EventDispatch: "script",
  RunMicrotasks: "script",
  "V8.GC_SCAVENGER": "gc",
  MinorGC: "gc",
  MajorGC: "gc",
  UpdateLayoutTree: "style",
  Layout: "layout",
  PrePaint: "paint",
  Paint: "paint",
  Layerize: "paint",
  Commit: "paint",
};

async function collectTrace(cdp: CDPSession): Promise<TraceEvent[]> {
  const events: TraceEvent[] = [];
  cdp.on("Tracing.dataCollected", (data) => {
    events.push(...(data.value as unknown as TraceEvent[]));
  });
  const done = new Promise<void>((resolve) => cdp.once("Tracing.tracingComplete", () => resolve()));
  await cdp.send("Tracing.end");
  await done;
  return events;
}

/** The renderer's main thread: the thread that ran the most layout. */
function mainThreadSums(events: TraceEvent[]): Record<string, number> {
  const layoutByThread = new Map<string, number>();
  for (const e of events) if (e.name === "Layout" || e.name === "FunctionCall") layoutByThread.set(`${e.pid}:${e.tid}`, (layoutByThread.get(`${e.pid}:${e.tid}`) ?? 0) + 1);
  const main = [...layoutByThread.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  const sums: Record<string, number> = {};
  // events of a group nest (a function call inside an event dispatch): only the outermost counts
  const coveredUntil: Record<string, number> = {};
  const timed = events.filter((e) => e.ph === "X" && GROUPS[e.name] && `${e.pid}:${e.tid}` === main).sort((a, b) => a.ts - b.ts);
  for (const e of timed) {
    const group = GROUPS[e.name];
    if (e.ts < (coveredUntil[group] ?? 0)) continue;
    coveredUntil[group] = e.ts + (e.dur ?? 0);
    sums[group] = (sums[group] ?? 0) + (e.dur ?? 0) / 1000;
  }
  return sums;
}

/** The main thread's busiest trace events by name (each name's outermost events), for what the groups above miss. */
function busiestEvents(events: TraceEvent[], count: number): string {
  const threads = new Map<string, number>();
  for (const e of events) if (e.name === "Layout" || e.name === "FunctionCall") threads.set(`${e.pid}:${e.tid}`, (threads.get(`${e.pid}:${e.tid}`) ?? 0) + 1);
  const main = [...threads.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  const sums = new Map<string, number>();
  const coveredUntil = new Map<string, number>();
  for (const e of events.filter((x) => x.ph === "X" && `${x.pid}:${x.tid}` === main).sort((a, b) => a.ts - b.ts)) {
    if (e.ts < (coveredUntil.get(e.name) ?? 0)) continue;
    coveredUntil.set(e.name, e.ts + (e.dur ?? 0));
    sums.set(e.name, (sums.get(e.name) ?? 0) + (e.dur ?? 0) / 1000);
  }
  return [...sums.entries()]
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([name, ms]) => `${name} ${ms.toFixed(0)} ms`)
    .join(", ");
}

/** The functions with the most self time, with their total (self and callees) time. */
function topFunctions(nodes: ProfileNode[], intervalMs: number, count: number): string[] {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  const key = (n: ProfileNode) => `${n.callFrame.functionName || "(anonymous)"} ${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber + 1}`;
  const self = new Map<string, number>();
  const total = new Map<string, number>();
  const walk = (id: number, onStack: Set<string>): number => {
    const node = byId.get(id)!;
    const k = key(node);
    const own = (node.hitCount ?? 0) * intervalMs;
    self.set(k, (self.get(k) ?? 0) + own);
    const inner = new Set(onStack).add(k);
    const all = own + (node.children ?? []).reduce((sum, child) => sum + walk(child, inner), 0);
    // a recursive function counts once for its outermost call
    if (!onStack.has(k)) total.set(k, (total.get(k) ?? 0) + all);
    return all;
  };
  walk(nodes[0].id, new Set());
  const line = ([k, ms]: [string, number]) => `${ms.toFixed(0).padStart(6)} ms self ${(total.get(k) ?? 0).toFixed(0).padStart(6)} ms total  ${k}`;
  const bySelf = [...self.entries()]
    .filter(([k]) => !k.startsWith("(idle)") && !k.startsWith("(root)"))
    .sort((a, b) => b[1] - a[1])
    .slice(0, count);
  // the interface's own functions that held the thread longest, callees
  // included: where its work goes when the self times are the browser's
  const byTotal = [...total.entries()]
    .filter(([k]) => /\bindex-[^ ]*\.js:/.test(k) && !k.startsWith("(anonymous)"))
    .sort((a, b) => b[1] - a[1])
    .slice(0, count)
    .map(([k]): [string, number] => [k, self.get(k) ?? 0]);
  return [...bySelf.map(line), "  the interface's own, by total:", ...byTotal.map(line)];
}

/**
 * Runs `work` under the browser's trace and sampling profiler when
 * profiling, and prints where the page's time went, headed by `name`.
 */
export async function profiled<T>(page: Page, name: string, work: () => Promise<T>): Promise<T> {
  if (!profiling) return work();
  const cdp = await page.context().newCDPSession(page);
  // the commands the page waited for meanwhile, each from its request to its answer's end
  const commands: { name: string; ms: number }[] = [];
  const onFinished = (request: Request) => {
    const path = new URL(request.url()).pathname;
    const timing = request.timing();
    if (path.startsWith("/invoke/")) commands.push({ name: decodeURIComponent(path.slice(8)), ms: timing.responseEnd });
  };
  page.on("requestfinished", onFinished);
  const intervalUs = 250;
  // stretches the page marks itself with console.profile(title) … console.profileEnd(title)
  const stretches: { title: string; profile: CpuProfile }[] = [];
  cdp.on("Profiler.consoleProfileFinished", (event) => {
    stretches.push({ title: event.title ?? "", profile: event.profile as unknown as CpuProfile });
  });
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: intervalUs });
  await cdp.send("Tracing.start", { categories: "devtools.timeline", transferMode: "ReportEvents" });
  await cdp.send("Profiler.start");
  const result = await work();
  const { profile } = (await cdp.send("Profiler.stop")) as { profile: CpuProfile };
  const events = await collectTrace(cdp);
  const sums = mainThreadSums(events);
  await cdp.detach();
  const wall = (profile.endTime - profile.startTime) / 1000;
  const sampleMs = wall / Math.max(1, profile.samples.length);
  console.log(
    `  profile of ${name}: ${wall.toFixed(0)} ms; main thread ` +
      Object.entries(sums)
        .map(([group, ms]) => `${group} ${ms.toFixed(0)} ms`)
        .join(", "),
  );
  page.off("requestfinished", onFinished);
  console.log(`    busiest events: ${busiestEvents(events, 12)}`);
  const slowest = commands.sort((a, b) => b.ms - a.ms).slice(0, 8);
  console.log(`    commands: ${commands.length}, slowest: ${slowest.map((c) => `${c.name} ${c.ms.toFixed(0)} ms`).join(", ")}`);
  for (const line of topFunctions(profile.nodes, sampleMs, 15)) console.log(`    ${line}`);
  for (const stretch of stretches) {
    const ms = (stretch.profile.endTime - stretch.profile.startTime) / 1000;
    console.log(`    the page's stretch "${stretch.title}": ${ms.toFixed(1)} ms`);
    const perSample = ms / Math.max(1, stretch.profile.samples.length);
    for (const line of topFunctions(stretch.profile.nodes, perSample, 12)) console.log(`      ${line}`);
  }
  return result;
}
