import { useRef, useState } from "react";

/**
 * A text field that sends its trimmed text on submit and is cleared only
 * once the send answered true: after a failure the text stays for another
 * try. Empty text is never sent, and a second submit while one is on its
 * way is ignored (it would make the same thing twice).
 */
export function useTextSubmit(send: (trimmed: string) => Promise<boolean>) {
  const [text, setText] = useState("");
  const busy = useRef(false);
  const submit = async () => {
    const trimmed = text.trim();
    if (!trimmed || busy.current) return;
    busy.current = true;
    try {
      // text typed while the call ran is the start of the next one: keep it
      if (await send(trimmed)) setText((now) => (now === text ? "" : now));
    } finally {
      busy.current = false;
    }
  };
  return { text, setText, submit };
}
