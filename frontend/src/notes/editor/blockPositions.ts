// Positions of a page's top-level blocks. A block keeps its stored position
// while positions still increase down the page, so an insertion usually
// writes one row: the new block takes the middle of the gap it lands in.

/**
 * The position of each block, in document order. `known` gives the stored
 * position of the blocks that have a row.
 */
export function assignBlockPositions(ids: readonly string[], known: (id: string) => number | undefined): number[] {
  const result: number[] = [];
  let previous = 0;
  for (let i = 0; i < ids.length; i++) {
    const own = known(ids[i]);
    let position: number;
    if (own !== undefined && own > previous) position = own;
    else {
      let next: number | undefined;
      for (let j = i + 1; j < ids.length; j++) {
        const candidate = known(ids[j]);
        if (candidate !== undefined && candidate > previous) {
          next = candidate;
          break;
        }
      }
      position = next !== undefined && next - previous > 1 ? Math.floor((previous + next) / 2) : previous + 1000;
    }
    result.push(position);
    previous = position;
  }
  return result;
}
