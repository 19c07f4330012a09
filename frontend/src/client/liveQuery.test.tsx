import { act, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { CalyraClient } from "./client";
import { useLiveQuery, type ExtraTrigger } from "./liveQuery";
import type { Capabilities } from "./platform";
import * as report from "./report";
import { deferred } from "../../tests/support/deferred";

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
    act(() => client.emitChange());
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
    expect(client.listeners.size).toBe(0);
  });

  it("shows the empty value and fetches nothing without a fetcher", async () => {
    const client = new BareClient();
    render(<Shown client={client} fetcher={null} />);
    await act(async () => client.emitChange());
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
});
