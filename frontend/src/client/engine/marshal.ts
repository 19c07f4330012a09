/**
 * How values cross between the page and the engine (calyra-wasm's schema):
 * the arguments of one call as one little-endian buffer, and the result
 * slot read back after it.
 */
import type { ArgKind, OperationSpec, ResultKind } from "./operations.generated";
import type { EngineModule } from "./engineModule";

/** An optional boolean left out. */
export const ABSENT_BOOLEAN = 0xffffff;

/** What the result slot holds (cw_result_kind). */
const SLOT_NONE = 0;
const SLOT_NUMBER = 1;
const SLOT_TEXT = 2;
const SLOT_JSON = 3;
const SLOT_BYTES = 4;

const encoder = new TextEncoder();
const strictDecoder = new TextDecoder("utf-8", { fatal: true });

function isAbsent(value: unknown): boolean {
  return value === null || value === undefined;
}

function jsonText(value: unknown): string {
  return typeof value === "string" ? value : JSON.stringify(value);
}

class ArgWriter {
  private parts: Uint8Array[] = [];
  private size = 0;

  private push(part: Uint8Array) {
    this.parts.push(part);
    this.size += part.length;
  }

  u8(value: number) {
    this.push(Uint8Array.of(value));
  }

  u32(value: number) {
    const part = new Uint8Array(4);
    new DataView(part.buffer).setUint32(0, value, true);
    this.push(part);
  }

  f64(value: number) {
    const part = new Uint8Array(8);
    new DataView(part.buffer).setFloat64(0, value, true);
    this.push(part);
  }

  bytes(value: Uint8Array) {
    this.u32(value.length);
    this.push(value);
  }

  text(value: string) {
    this.bytes(encoder.encode(value));
  }

  finish(): Uint8Array {
    const out = new Uint8Array(this.size);
    let offset = 0;
    for (const part of this.parts) {
      out.set(part, offset);
      offset += part.length;
    }
    return out;
  }
}

function writeArg(out: ArgWriter, kind: ArgKind, value: unknown) {
  switch (kind) {
    case "text":
      out.text(String(value));
      return;
    case "json":
      out.text(jsonText(value));
      return;
    case "number":
      out.f64(Number(value));
      return;
    case "boolean":
      out.u32(value ? 1 : 0);
      return;
    case "bytes":
      out.bytes(value instanceof Uint8Array ? value : Uint8Array.from(value as ArrayLike<number>));
      return;
    case "optionalBoolean":
      out.u32(isAbsent(value) ? ABSENT_BOOLEAN : value ? 1 : 0);
      return;
    case "optionalText":
    case "optionalJson":
    case "optionalNumber":
      if (isAbsent(value)) {
        out.u8(0);
        return;
      }
      out.u8(1);
      if (kind === "optionalNumber") out.f64(Number(value));
      else out.text(kind === "optionalJson" ? jsonText(value) : String(value));
      return;
  }
}

/** The arguments of one call in the engine's encoding. */
export function encodeArgs(spec: OperationSpec, values: readonly unknown[]): Uint8Array {
  const out = new ArgWriter();
  spec.args.forEach((arg, index) => writeArg(out, arg.kind, values[index]));
  return out.finish();
}

/** Copies `bytes` into the engine's memory; the caller deallocates it. */
export function copyIn(module: EngineModule, bytes: Uint8Array): number {
  const pointer = module._cw_alloc(bytes.length);
  if (pointer === 0) throw new Error("the engine is out of memory");
  // Read HEAPU8 after the allocation: it may have grown the memory.
  module.HEAPU8.set(bytes, pointer);
  return pointer;
}

function slotBytes(module: EngineModule): Uint8Array {
  const pointer = module._cw_result_data();
  return module.HEAPU8.subarray(pointer, pointer + module._cw_result_size());
}

/** The slot's text, read as strict UTF-8. */
export function slotText(module: EngineModule): string {
  return strictDecoder.decode(slotBytes(module));
}

/** The result of a call that succeeded, in the form of its result kind. */
export function readResult(module: EngineModule, result: ResultKind): unknown {
  const kind = module._cw_result_kind();
  switch (kind) {
    case SLOT_NONE:
      return result === "none" ? undefined : null;
    case SLOT_NUMBER:
      return module._cw_result_number();
    case SLOT_TEXT:
    case SLOT_JSON:
      return slotText(module);
    case SLOT_BYTES:
      return slotBytes(module).slice();
    default:
      throw new Error(`the engine answered an unknown result kind ${kind}`);
  }
}
