// Lets a frame go by: a live query reads again once for all the change
// notifications of one frame, at that frame's end.
import { act } from "@testing-library/react";

export const frameOver = () => act(() => new Promise<void>((done) => setTimeout(done, 40)));
