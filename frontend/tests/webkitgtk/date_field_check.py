#!/usr/bin/python3
# Types "2027-03-04" into the task details' due-date field of a WebKitGTK view
# (GTK 3, WebKit2 4.1, the engine of the desktop window) with real X key
# events (XTest), over the mock shell, leaves the field and prints what the
# date save sent. WebKitGTK may show the field without any picker, so typing
# is the one way in that must work.
# Run under a virtual X server, from frontend/ after a build:
#   xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/python3 tests/webkitgtk/date_field_check.py dist tests/mock-bridge.js
# It needs Debian's python3-gi with the WebKit2 4.1 and Gtk 3.0 typelibs, and libXtst.
import ctypes, http.server, json, os, sys, threading, functools
import gi
gi.require_version("Gtk", "3.0"); gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2, GLib

dist, mock_path = sys.argv[1], sys.argv[2]

class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
    def send_head(self):
        path = self.translate_path(self.path.split("?")[0])
        if not os.path.isfile(path): self.path = "/index.html"
        return super().send_head()

server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=dist))
threading.Thread(target=server.serve_forever, daemon=True).start()
origin = f"http://127.0.0.1:{server.server_address[1]}"

setup = """
mock.respond("current_auth", { userId: "u1", email: "ann@example.com" });
mock.respond("account_status", { verified: true });
mock.respond("list_lists", [{ id: 1, uuid: "l1", name: "Home", parentId: null, position: 1000, kind: "list" }]);
mock.respond("open_task_counts", {}); mock.respond("task_counts", {}); mock.respond("due_task_counts", {});
mock.respond("list_tasks_with_archived", [{ id: 7, uuid: "t7", listId: 1, title: "Renew passport", completed: false,
  completedAt: null, dueDate: null, position: 1000, sectionId: null, archivedAt: null, notes: "", recurrence: null,
  parentId: null, autoCompleted: false }]);
mock.respond("list_sections", []); mock.respond("list_vaults", []);
mock.respond("list_note_tags", []); mock.respond("list_entity_tags", []);
"""
script = open(mock_path).read() + "\n;(function (mock) {" + setup + "})(window.__QIRO_MOCK__);"

x11 = ctypes.CDLL("libX11.so.6"); xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)

win = Gtk.Window(); win.set_default_size(1280, 800); win.move(0, 0)
content = WebKit2.UserContentManager()
content.add_script(WebKit2.UserScript(script, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                      WebKit2.UserScriptInjectionTime.START, None, None))
view = WebKit2.WebView.new_with_user_content_manager(content)
win.add(view); win.show_all()
result = {"code": 1}

def js(source, done=lambda v: None):
    def finish(v, res):
        try:
            value = v.evaluate_javascript_finish(res)
            done(json.loads(value.to_json(0)) if value is not None else None)
        except Exception as e:
            print("js error:", e); Gtk.main_quit()
    view.evaluate_javascript(source, -1, None, None, None, finish)

def open_details():
    js("""(() => { const row = document.querySelector('[data-task-id="7"]');
        if (!row) return "no row";
        row.dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
        return "ok"; })()""", lambda v: GLib.timeout_add(800, focus) if v == "ok" else (print(v), Gtk.main_quit()))
    return False

def focus():
    js("""(() => { const f = document.querySelector('aside[aria-label="Details"] input[placeholder="YYYY-MM-DD"]');
        if (!f) return "no field"; f.focus(); return document.activeElement === f ? "ok" : "not focused"; })()""",
       lambda v: type_date() if v == "ok" else (print(v), Gtk.main_quit()))
    return False

def type_date():
    view.grab_focus()
    keys = [ord(c) for c in "2027-03-04"]
    def press(sym):
        code = x11.XKeysymToKeycode(display, sym)
        xtst.XTestFakeKeyEvent(display, code, 1, 0); xtst.XTestFakeKeyEvent(display, code, 0, 0); x11.XFlush(display)
    def run():
        if not keys:
            GLib.timeout_add(300, leave); return False
        press(keys.pop(0)); return True
    GLib.timeout_add(60, run)

def leave():
    js("""(() => { const f = document.querySelector('aside[aria-label="Details"] input[placeholder="YYYY-MM-DD"]');
        const shown = [f.type, f.value]; f.blur(); return shown; })()""", lambda v: GLib.timeout_add(300, lambda: check(v)))
    return False

def check(shown):
    def report(calls):
        print("field:", json.dumps(shown), "set_due_date:", json.dumps(calls))
        result["code"] = 0 if calls == [{"taskId": 7, "date": "2027-03-04"}] else 1
        Gtk.main_quit()
    js('window.__QIRO_MOCK__.callsOf("set_due_date")', report)
    return False

def loaded(v, event):
    if event == WebKit2.LoadEvent.FINISHED: GLib.timeout_add(2500, open_details)
view.connect("load-changed", loaded)
GLib.timeout_add(30000, lambda: (print("timed out"), Gtk.main_quit()))
view.load_uri(origin + "/#/todo")
Gtk.main()
sys.exit(result["code"])
