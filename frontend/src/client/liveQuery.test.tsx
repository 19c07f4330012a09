import { act, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ANYTHING, changeOf, NOTHING } from "./afterChange";
import { CalyraClient } from "./client";
import { useLiveQuery, type ExtraTrigger } from "./liveQuery";
import type { Capabilities } from "./platform";
import * as report from "./report";
import { deferred } from "../../tests/support/deferred";
import { frameOver } from "../../tests/support/frame";

class BareClient extends CalyraClient {
  readonly platform = "test";
  readonly capabilities = {} as Capabilities;
}

/** A fetcher whose answers wait until the test resolves them, in any order. */
function slowFetcher() {
  const pending: ReturnType<typeof deferred<string>>[] = [];
  const fetcher = () => {
    const d = deferred<string>();
    pending.push(d);
    return d.promise;
  };
  return { pending, fetcher };
}

function Shown({ client, fetcher, trigger }: { client: CalyraClient; fetcher: (() => Promise<string>) | null; trigger?: ExtraTrigger }) {
  const value = useLiveQuery(client, fetcher, "empty", "test/query", trigger);
  return <p data-testid="value">{value}</p>;
}

const shown = () => screen.getByTestId("value").textContent;

describe("useLiveQuery", () => {
  it("shows the later-started fetch when answers arrive in reverse order", async () => {
    const client = new BareClient();
    const { pending, fetcher } = slowFetcher();
    render(<Shown client={client} fetcher={fetcher} />);
    expect(shown()).toBe("empty");
    act(() => client.emitChange());
    await frameOver();
    expect(pending).toHaveLength(2);
    await act(async () => pending[1].resolve("second"));
    await act(async () => pending[0].resolve("first"));
    expect(shown()).toBe("second");
  });

  it("shows an older answer while a newer fetch is still out, so fast changes never starve the screen", async () => {
    const client = new BareClient();
    const { pending, fetcher } = slowFetcher();
    render(<Shown client={client} fetcher={fetcher} />);
    act(() => client.emitChange());
    await frameOver();
    act(() => client.emitChange());
    await frameOver();
    await act(async () => pending[0].resolve("first"));
    expect(shown()).toBe("first");
    await act(async () => pending[2].resolve("third"));
    await act(async () => pending[1].resolve("second"));
    expect(shown()).toBe("third");
  });

  it("refetches on the extra trigger, keeps the value on a failure and reports it under its label", async () => {
    const client = new BareClient();
    const spy = vi.spyOn(report, "reportClientError").mockImplementation(() => {});
    let fire = () => {};
    const stop = vi.fn();
    const trigger: ExtraTrigger = (refetch) => {
      fire = refetch;
      return stop;
    };
    const answers: (() => Promise<string>)[] = [async () => "one", async () => Promise.reject("no database open")];
    const fetcher = () => answers.shift()!();
    const view = render(<Shown client={client} fetcher={fetcher} trigger={trigger} />);
    await act(async () => {});
    expect(shown()).toBe("one");
    await act(async () => fire());
    expect(shown()).toBe("one");
    expect(spy).toHaveBeenCalledWith("no database open", { source: "test/query" });
    view.unmount();
    expect(stop).toHaveBeenCalledTimes(1);
    expect(client.listeners.size + client.watchers.size).toBe(0);
  });

  it("shows the empty value and fetches nothing without a fetcher", async () => {
    const client = new BareClient();
    render(<Shown client={client} fetcher={null} />);
    await act(async () => client.emitChange());
    await frameOver();
    expect(shown()).toBe("empty");
  });

  it("drops an answer that arrives after the screen is gone", async () => {
    const client = new BareClient();
    const d = deferred<string>();
    const errors = vi.spyOn(console, "error");
    const view = render(<Shown client={client} fetcher={() => d.promise} />);
    view.unmount();
    await act(async () => d.resolve("late"));
    expect(errors).not.toHaveBeenCalled();
  });

  describe("reads once per change that can reach it", () => {
    /** A client whose reads answer after `ms`, counting how often each was invoked. */
    class CountingClient extends BareClient {
      readonly calls: string[] = [];
      read(command: string, ms = 0): Promise<string> {
        const owners = this.noteCall(command);
        this.calls.push(command);
        return new Promise<string>((done) => setTimeout(() => done(command), ms)).finally(() => this.noteAnswered(owners));
      }
      /** A read of no query's (a screen's own check), made while the queries' reads are out. */
      aside(command: string) {
        this.noteCall(command);
      }
      reads(command: string) {
        return this.calls.filter((c) => c === command).length;
      }
    }

    function TwoQueries({ client }: { client: CountingClient }) {
      const tasks = useLiveQuery(client, fetchTasks(client), "", "test/tasks");
      const tags = useLiveQuery(client, fetchTags(client), "", "test/tags");
      return <p data-testid="value">{`${tasks}|${tags}`}</p>;
    }
    const fetchers = new Map<string, () => Promise<string>>();
    const once = (key: string, make: () => () => Promise<string>) => fetchers.get(key) ?? (fetchers.set(key, make()), fetchers.get(key)!);
    const fetchTasks = (client: CountingClient) =>
      once("tasks", () => async () => {
        // a second read after the first has answered counts too
        const first = await client.read("list_tasks_with_archived", 5);
        return `${first}+${await client.read("open_task_counts")}`;
      });
    const fetchTags = (client: CountingClient) => once("tags", () => () => client.read("list_note_tags"));

    async function mounted() {
      fetchers.clear();
      const client = new CountingClient();
      render(<TwoQueries client={client} />);
      // a read of anything by no query, while both are out, is neither's
      setTimeout(() => client.aside("storage_usage"), 2);
      await frameOver();
      client.calls.length = 0;
      return client;
    }

    it.each([
      { name: "a task's change", change: changeOf("set_completed"), tasks: 1, tags: 0 },
      { name: "a tag's change", change: changeOf("add_note_tag"), tasks: 0, tags: 1 },
      { name: "a change the table does not know", change: changeOf("delete_task"), tasks: 1, tags: 1 },
      { name: "a status alone", change: NOTHING, tasks: 0, tags: 0 },
      { name: "anything", change: ANYTHING, tasks: 1, tags: 1 },
    ])("$name reads $tasks and $tags times", async ({ change, tasks, tags }) => {
      const client = await mounted();
      act(() => {
        client.emitChange(change);
        client.emitChange(change);
        client.emitChange(change);
      });
      await frameOver();
      expect([client.reads("list_tasks_with_archived"), client.reads("open_task_counts"), client.reads("list_note_tags")]).toEqual([
        tasks,
        tasks,
        tags,
      ]);
    });

    it("still tells the plain subscribers of a status alone", async () => {
      const client = await mounted();
      const heard = vi.fn();
      client.subscribe(heard);
      act(() => client.emitChange(NOTHING));
      expect(heard).toHaveBeenCalledTimes(1);
    });
  });
});
