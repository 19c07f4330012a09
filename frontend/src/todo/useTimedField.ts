import { useEffect, useRef, useState } from "react";
import { timedSave } from "./timedSave";

export interface TimedField {
  text: string;
  inputProps: {
    value: string;
    onChange(e: { target: { value: string } }): void;
    onFocus(): void;
    onBlur(): void;
  };
}

/**
 * A text field saved after a pause in typing and at once when it loses
 * focus. While focused, or while a save waits, refetched data does not
 * replace what the user typed. `flushOnUnmount` sends a waiting value when
 * the field goes away; otherwise its timer runs out as scheduled.
 */
export function useTimedField(recordValue: string, delayMs: number, send: (text: string) => void, flushOnUnmount = false): TimedField {
  const [text, setText] = useState(recordValue);
  const focused = useRef(false);
  const sendRef = useRef(send);
  sendRef.current = send;
  const [save] = useState(() => timedSave<string>(delayMs, (value) => sendRef.current(value)));

  useEffect(() => {
    if (!focused.current && !save.pending) setText(recordValue);
  }, [recordValue, save]);

  useEffect(() => {
    if (!flushOnUnmount) return;
    return () => save.flush();
  }, [flushOnUnmount, save]);

  return {
    text,
    inputProps: {
      value: text,
      onChange: (e) => {
        setText(e.target.value);
        save.change(e.target.value);
      },
      onFocus: () => {
        focused.current = true;
      },
      onBlur: () => {
        focused.current = false;
        save.flush();
      },
    },
  };
}
