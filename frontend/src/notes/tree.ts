// The page tree: which page hangs under which, walks over it that end even
// when parent links loop, and the vault cut between the main tree and the
// vault section.

export interface PageLike {
  uuid: string;
  parentUuid: string | null;
}

export interface TreeNode<P extends PageLike> {
  page: P;
  children: TreeNode<P>[];
}

/**
 * The parent each page is drawn under: its own, when every page up its chain
 * is listed and the chain reaches a root without meeting a page twice;
 * otherwise none (the page is a root).
 */
export function effectiveParents(pages: readonly PageLike[]): Map<string, string | null> {
  const parentOf = new Map(pages.map((p) => [p.uuid, p.parentUuid] as const));
  const sound = new Map<string, boolean>();
  const chainIsSound = (start: string): boolean => {
    const seen = new Set<string>();
    const walked: string[] = [];
    let at: string | null = start;
    let ok = true;
    while (at !== null) {
      const known = sound.get(at);
      if (known !== undefined) {
        ok = known;
        break;
      }
      if (!parentOf.has(at) || seen.has(at)) {
        ok = false;
        break;
      }
      seen.add(at);
      walked.push(at);
      at = parentOf.get(at) ?? null;
    }
    // every page walked shares the answer: the same chain lies above each
    for (const u of walked) sound.set(u, ok);
    return ok;
  };
  const result = new Map<string, string | null>();
  for (const p of pages) {
    const parent = p.parentUuid;
    result.set(p.uuid, parent !== null && parentOf.has(parent) && chainIsSound(p.uuid) ? parent : null);
  }
  return result;
}

/** The forest of the pages in list order (children too), with a node per uuid. */
export function buildTree<P extends PageLike>(pages: readonly P[]): { roots: TreeNode<P>[]; nodes: Map<string, TreeNode<P>> } {
  const parents = effectiveParents(pages);
  const nodes = new Map<string, TreeNode<P>>();
  for (const page of pages) nodes.set(page.uuid, { page, children: [] });
  const roots: TreeNode<P>[] = [];
  for (const page of pages) {
    const node = nodes.get(page.uuid)!;
    const parent = parents.get(page.uuid);
    if (parent) nodes.get(parent)!.children.push(node);
    else roots.push(node);
  }
  return { roots, nodes };
}

/** Every uuid of the page's subtree as stored (the page itself included); a loop is walked once. */
export function subtreeOf(pages: readonly PageLike[], uuid: string): Set<string> {
  const children = new Map<string, string[]>();
  for (const p of pages) {
    if (p.parentUuid === null) continue;
    const list = children.get(p.parentUuid);
    if (list) list.push(p.uuid);
    else children.set(p.parentUuid, [p.uuid]);
  }
  const seen = new Set<string>([uuid]);
  const stack = [uuid];
  while (stack.length > 0) {
    for (const child of children.get(stack.pop()!) ?? []) {
      if (seen.has(child)) continue;
      seen.add(child);
      stack.push(child);
    }
  }
  return seen;
}

/** The page and its ancestors as stored, nearest first; a loop or a missing parent ends the walk. */
export function ancestry(pages: readonly PageLike[], uuid: string): string[] {
  const parentOf = new Map(pages.map((p) => [p.uuid, p.parentUuid] as const));
  const chain: string[] = [];
  const seen = new Set<string>();
  let at: string | null = uuid;
  while (at !== null && parentOf.has(at) && !seen.has(at)) {
    seen.add(at);
    chain.push(at);
    at = parentOf.get(at) ?? null;
  }
  return chain;
}

/** Whether the page is a vault member or sits under one (its content is sealed with that vault). */
export function inVault(pages: readonly PageLike[], uuid: string | null, vaultOf: ReadonlyMap<string, string>): boolean {
  if (uuid === null) return false;
  return ancestry(pages, uuid).some((u) => vaultOf.has(u)) || vaultOf.has(uuid);
}

/** The main tree without the vaulted nodes, and the vaulted nodes nearest the top, in list order. */
export function splitVaulted<P extends PageLike>(
  roots: readonly TreeNode<P>[],
  vaulted: ReadonlySet<string>,
): { main: TreeNode<P>[]; containers: TreeNode<P>[] } {
  const containers: TreeNode<P>[] = [];
  const prune = (list: readonly TreeNode<P>[]): TreeNode<P>[] => {
    const kept: TreeNode<P>[] = [];
    for (const node of list) {
      if (vaulted.has(node.page.uuid)) containers.push(node);
      else kept.push(node.children.length > 0 ? { page: node.page, children: prune(node.children) } : node);
    }
    return kept;
  };
  const main = prune(roots);
  return { main, containers };
}

/** The nodes of a forest that pass `visible` (a hidden node hides its subtree). */
export function keepVisible<P extends PageLike>(list: readonly TreeNode<P>[], visible: (uuid: string) => boolean): TreeNode<P>[] {
  return list
    .filter((n) => visible(n.page.uuid))
    .map((n) => ({ page: n.page, children: keepVisible(n.children, visible) }));
}

/** The visible nodes that have a visible child: what the tag filter opens. */
export function parentsToExpand<P extends PageLike>(list: readonly TreeNode<P>[]): string[] {
  const out: string[] = [];
  const walk = (nodes: readonly TreeNode<P>[]) => {
    for (const n of nodes) {
      if (n.children.length > 0) {
        out.push(n.page.uuid);
        walk(n.children);
      }
    }
  };
  walk(list);
  return out;
}
