// Typed access to the mock bridge for unit tests. Importing this installs a
// fresh mock shell in the test's window.
import "../mock-bridge.js";

export interface MockCall {
  command: string;
  payload: unknown;
  headers?: Record<string, string>;
}

export interface MockBridge {
  calls: MockCall[];
  respond(command: string, result: unknown): void;
  fail(command: string, error: unknown): void;
  handle(command: string, fn: (payload: any, headers?: Record<string, string>) => unknown): void;
  callsOf(command: string): any[];
  emit(event: string, payload?: unknown): void;
  listenerCount(event: string): number;
  clearCalls(): void;
  reset(): void;
}

export function mockBridge(): MockBridge {
  return (window as unknown as { __QIRO_MOCK__: MockBridge }).__QIRO_MOCK__;
}
