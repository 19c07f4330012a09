// The desktop shell's script interface over the loopback test bridge
// (qiro-test-bridge), for browser tests on the real native commands.
//
// Loaded as a plain script before any page script runs (the browser tests'
// init script), on a page the bridge itself serves. It installs
// `window.__QIRO_IPC__` with the window's shape, so the interface's code
// runs unchanged:
//
//   invoke(command, payload, headers?)  POST /invoke/<command>: a byte array
//       (or ArrayBuffer) as the raw body with `headers`, anything else as its
//       JSON text; resolves with the result, rejects with the error text
//   callback(fn) → id, uncallback(id)   handlers that events are delivered to
//       as fn({event, payload, id}), once "plugin:event|listen" named them
//   os                                  "linux"
//
// Events come from the bridge's event stream (GET /events). Like the window
// it gives the page a granted `Notification` whose notifications go to
// "plugin:notification|notify".
(function () {
  "use strict";
  if (window.top !== window || window.__QIRO_IPC__ !== undefined) return;
  var nextCallback = 1;
  var callbacks = new Map();
  var listeners = new Map(); // listener id → {event, handler}
  var streamed = new Set(); // event names the stream delivers
  var stream = new EventSource("/events");

  function isBytes(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  }

  function deliver(event, data) {
    var payload = null;
    try {
      payload = JSON.parse(data);
    } catch (error) {
      payload = null;
    }
    listeners.forEach(function (listener, id) {
      if (listener.event !== event) return;
      var fn = callbacks.get(listener.handler);
      if (fn) fn({ event: event, payload: payload, id: id });
    });
  }

  function follow(event) {
    if (streamed.has(event)) return;
    streamed.add(event);
    stream.addEventListener(event, function (message) {
      deliver(event, message.data);
    });
  }
  follow("changed");
  follow("sync-status");

  function post(command, payload, headers) {
    var sent = {};
    var body;
    if (headers) for (var key in headers) sent[key] = String(headers[key]);
    if (isBytes(payload)) {
      body = payload;
      sent["Content-Type"] = "application/octet-stream";
    } else {
      body = JSON.stringify(payload === undefined ? {} : payload);
      sent["Content-Type"] = "application/json";
    }
    return fetch("/invoke/" + encodeURIComponent(command), { method: "POST", body: body, headers: sent }).then(
      function (response) {
        return response.text().then(function (text) {
          if (!response.ok) throw text;
          return text === "" ? null : JSON.parse(text);
        });
      },
      function (error) {
        throw String(error);
      },
    );
  }

  function invoke(command, payload, headers) {
    if (command === "plugin:event|listen") {
      return post(command, payload).then(function (id) {
        follow(payload.event);
        listeners.set(id, { event: payload.event, handler: payload.handler });
        return id;
      });
    }
    if (command === "plugin:event|unlisten" && payload) listeners.delete(payload.eventId);
    return post(command, payload, headers);
  }

  function callback(fn) {
    var id = nextCallback++;
    callbacks.set(id, fn);
    return id;
  }

  function uncallback(id) {
    callbacks.delete(id);
  }

  function ShellNotification(title, options) {
    invoke("plugin:notification|notify", {
      title: String(title),
      body: options && options.body !== undefined ? String(options.body) : "",
    }).catch(function () {});
  }
  ShellNotification.permission = "granted";
  ShellNotification.requestPermission = function (done) {
    if (typeof done === "function") done("granted");
    return Promise.resolve("granted");
  };
  ShellNotification.prototype.close = function () {};
  Object.defineProperty(window, "Notification", { value: ShellNotification, writable: true, configurable: true });
  Object.defineProperty(window, "__QIRO_IPC__", {
    value: Object.freeze({ invoke: invoke, callback: callback, uncallback: uncallback, os: "linux" }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
  // Whether the event stream is open: a test that emits right after the page
  // loads waits for it.
  Object.defineProperty(window, "__QIRO_ROAD__", {
    value: Object.freeze({
      streamOpen: function () {
        return stream.readyState === EventSource.OPEN;
      },
    }),
  });
})();
