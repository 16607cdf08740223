// Tickets per lane: an answer changes only what nobody changed since it was asked for.

/**
 * "view": what the user looks at (a view, the studio, a dialog); "status": the engine status;
 * "list": the installed themes; "image": the studio's prepared image; "import:<task id>": the runs
 * of one import task.
 */
export type Lane = "view" | "status" | "list" | "image" | `import:${string}`;

export interface Ticket {
  readonly lane: Lane;
  readonly n: number;
}

/**
 * An answer asks one of two things of its lane. One that moves the user or carries on a task asks
 * whether it is `current`: a newer request or step supersedes it as soon as it begins. One that
 * replaces a shown value (a list, a status, an image) asks to `take` its place: the value asked
 * for last wins, so an older answer that arrives after a newer one was shown is dropped, while one
 * that arrives first, or after the newer one failed, still shows what is newer than before.
 */
export interface Latest {
  /** Every older ticket of this lane is superseded. */
  begin(lane: Lane): Ticket;
  /** Nothing newer has begun in its lane. */
  current(ticket: Ticket): boolean;
  /**
   * Takes the answer asked for under `ticket` as what its lane shows, unless one asked for under a
   * newer ticket was taken already; answers whether it did.
   */
  take(ticket: Ticket): boolean;
}

export function createLatest(): Latest {
  const newest = new Map<Lane, number>();
  const taken = new Map<Lane, number>();
  return {
    begin(lane) {
      const n = (newest.get(lane) ?? 0) + 1;
      newest.set(lane, n);
      return { lane, n };
    },
    current(ticket) {
      return newest.get(ticket.lane) === ticket.n;
    },
    take(ticket) {
      if (ticket.n < (taken.get(ticket.lane) ?? 0)) {
        return false;
      }
      taken.set(ticket.lane, ticket.n);
      return true;
    },
  };
}
