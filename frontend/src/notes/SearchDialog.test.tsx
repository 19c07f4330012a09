import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { CalyraClient } from "../client/client";
import type { NotePageDto, NoteSearchHitDto } from "../client/types";
import { SearchDialog } from "./SearchDialog";

const page = (uuid: string, title: string): NotePageDto => ({ uuid, parentUuid: null, title, icon: null, favorite: false, position: 0, kind: "page", updatedAt: "" });
const hit = (pageUuid: string, pageTitle: string, rank: number, snippet = ""): NoteSearchHitDto => ({ pageUuid, pageTitle, blockUuid: snippet ? "b" : null, snippet, rank });

function open(searchNotes: (q: string) => Promise<NoteSearchHitDto[]>) {
  const client = { searchNotes: vi.fn(searchNotes) } as unknown as CalyraClient;
  const onChoose = vi.fn();
  render(
    <SearchDialog
      client={client}
      pages={[page("p1", "Trip"), page("p2", "Budget")]}
      tags={[{ uuid: "t", name: "Travel", color: "#1a73e8", position: 0, updatedAt: "" }]}
      pageTags={[{ uuid: "l", pageUuid: "p1", tagUuid: "t" }]}
      onChoose={onChoose}
      onClose={() => {}}
    />,
  );
  return { client, onChoose, input: screen.getByPlaceholderText("Search notes…") };
}

describe("SearchDialog", () => {
  it("lists tag matches at once and text hits 150 ms after the last key, a tag-found page not repeated", async () => {
    vi.useFakeTimers();
    const { client, input } = open(async () => [hit("p1", "Trip", -9, "by the sea"), hit("p2", "Budget", -3, "travel money"), hit("p2", "Budget", -4, "travel fund")]);
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: "tra" } });
    fireEvent.change(input, { target: { value: "trav" } });
    expect(screen.getByText("#Travel")).toBeTruthy();
    act(() => vi.advanceTimersByTime(149));
    expect(client.searchNotes).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect((client.searchNotes as ReturnType<typeof vi.fn>).mock.calls).toEqual([["trav"]]);
    const rows = screen.getAllByRole("button").map((b) => b.textContent);
    expect(rows).toEqual(["Trip#Travel", "Budgettravel fund"]);
  });

  it("says “No results.” when nothing matches, also when the search fails", async () => {
    vi.useFakeTimers();
    const { input } = open(() => Promise.reject("sqlite: fts5 syntax error"));
    fireEvent.change(input, { target: { value: "zzz" } });
    await act(async () => vi.advanceTimersByTime(150));
    expect(screen.getByText("No results.")).toBeTruthy();
    fireEvent.change(input, { target: { value: "  " } });
    expect(screen.queryByText("No results.")).toBeNull();
  });

  it("choosing a result hands over its page", async () => {
    const { onChoose, input } = open(async () => []);
    fireEvent.change(input, { target: { value: "travel" } });
    fireEvent.click(screen.getByRole("button", { name: /Trip/ }));
    expect(onChoose).toHaveBeenCalledWith("p1");
  });
});
