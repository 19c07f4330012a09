// A scriptable stand-in for the desktop shell's script interface.
//
// Loaded as a plain script (the browser tests' init script) or imported for
// its effect (the unit tests), it installs `window.__QIRO_IPC__` as the shell
// would, and `window.__QIRO_MOCK__` to drive it:
//
//   respond(command, result)   the command resolves with `result`
//   fail(command, error)       the command rejects with `error` (a string, as the shell does)
//   handle(command, fn)        fn(payload, headers) answers: a value, a promise, or a throw
//   calls                      every call in order: {command, payload, headers}
//   callsOf(command)           the payloads of one command's calls
//   emit(event, payload)       delivers an event to every listener of it
//   clearCalls()               forgets the calls made so far
//   reset()                    forgets answers, calls and listeners
//
// A command with no answer set resolves with null.
(function () {
  var target = typeof window !== "undefined" ? window : globalThis;

  function createMock() {
    var answers = {};
    var callbacks = {};
    var listeners = [];
    var nextId = 1;
    var mock = {
      calls: [],
      respond: function (command, result) {
        answers[command] = function () {
          return result;
        };
      },
      fail: function (command, error) {
        answers[command] = function () {
          throw error;
        };
      },
      handle: function (command, fn) {
        answers[command] = fn;
      },
      callsOf: function (command) {
        return mock.calls
          .filter(function (c) {
            return c.command === command;
          })
          .map(function (c) {
            return c.payload;
          });
      },
      emit: function (event, payload) {
        listeners
          .filter(function (l) {
            return l.event === event;
          })
          .forEach(function (l) {
            var fn = callbacks[l.handler];
            if (fn) fn({ event: event, payload: payload === undefined ? null : payload });
          });
      },
      listenerCount: function (event) {
        return listeners.filter(function (l) {
          return l.event === event && callbacks[l.handler];
        }).length;
      },
      clearCalls: function () {
        mock.calls.length = 0;
      },
      reset: function () {
        answers = {};
        callbacks = {};
        listeners = [];
        mock.calls.length = 0;
      },
    };

    var builtIn = {
      "plugin:event|listen": function (payload) {
        var id = nextId++;
        listeners.push({ id: id, event: payload.event, handler: payload.handler });
        return id;
      },
      "plugin:event|unlisten": function (payload) {
        listeners = listeners.filter(function (l) {
          return l.id !== payload.eventId;
        });
        return null;
      },
    };

    var ipc = {
      os: "linux",
      invoke: function (command, payload, headers) {
        mock.calls.push({ command: command, payload: payload, headers: headers });
        var answer = answers[command] || builtIn[command];
        return new Promise(function (resolve, reject) {
          try {
            resolve(answer ? answer(payload, headers) : null);
          } catch (error) {
            reject(error);
          }
        });
      },
      callback: function (fn) {
        var id = nextId++;
        callbacks[id] = fn;
        return id;
      },
      uncallback: function (id) {
        delete callbacks[id];
      },
    };
    return { mock: mock, ipc: ipc };
  }

  var made = createMock();
  target.__QIRO_IPC__ = made.ipc;
  target.__QIRO_MOCK__ = made.mock;
})();
