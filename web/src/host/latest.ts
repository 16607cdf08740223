// Tickets per lane: an answer counts only if nothing newer has begun in its lane since it was asked for.

/**
 * "view": what the user looks at (a view, the studio, a dialog); "status": the engine status;
 * "import:<task id>": the runs of one import task.
 */
export type Lane = "view" | "status" | `import:${string}`;

export interface Ticket {
  readonly lane: Lane;
  readonly n: number;
}

export interface Latest {
  /** Every older ticket of this lane is superseded. */
  begin(lane: Lane): Ticket;
  /** Nothing newer has begun in its lane. */
  current(ticket: Ticket): boolean;
}

export function createLatest(): Latest {
  const newest = new Map<Lane, number>();
  return {
    begin(lane) {
      const n = (newest.get(lane) ?? 0) + 1;
      newest.set(lane, n);
      return { lane, n };
    },
    current(ticket) {
      return newest.get(ticket.lane) === ticket.n;
    },
  };
}
