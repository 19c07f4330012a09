#!/usr/bin/python3
# Types "2027-03-04" into the task details' due-date field of a WebKitGTK view
# (GTK 3, WebKit2 4.1, the engine of the desktop window) with real X key
# events (XTest), over the mock shell, leaves the field and prints what the
# date save sent. WebKitGTK may show the field without any picker, so typing
# is the one way in that must work.
# Run under a virtual X server, from frontend/ after a build:
#   xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/python3 tests/webkitgtk/date_field_check.py dist tests/mock-bridge.js
# It needs Debian's python3-gi with the WebKit2 4.1 and Gtk 3.0 typelibs, and libXtst.
import ctypes, json, os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webview import Gtk, WebKit2, js as run_js, serve, window
from gi.repository import GLib

dist, mock_path = sys.argv[1], sys.argv[2]

origin = serve(dist)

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

x11 = ctypes.CDLL("libX11.so.6"); xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)

win, view = window(mock_path, setup)
result = {"code": 1}

def js(source, done=lambda v: None):
    run_js(view, source, done)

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
