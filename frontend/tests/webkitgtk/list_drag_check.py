#!/usr/bin/python3
# Drags a list row onto the middle of another in a WebKitGTK view (GTK 3,
# WebKit2 4.1, the engine of the desktop window) with real X pointer events
# (XTest), over the mock shell, and prints the commands the drop sent.
# Run under a virtual X server, from frontend/ after a build:
#   xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/python3 tests/webkitgtk/list_drag_check.py dist tests/mock-bridge.js [0.5 | 0.15]
# It needs Debian's python3-gi with the WebKit2 4.1 and Gtk 3.0 typelibs, and libXtst.
import ctypes, json, os, sys
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webview import Gtk, WebKit2, js as run_js, serve, window
from gi.repository import GLib

dist, mock_path = sys.argv[1], sys.argv[2]
# where on Home's row the drop lands, as a fraction of its height: the middle nests, the top third places before
fraction = float(sys.argv[3]) if len(sys.argv) > 3 else 0.5

origin = serve(dist)

setup = """
mock.respond("current_auth", { userId: "u1", email: "ann@example.com" });
mock.respond("account_status", { verified: true });
const L = (id, name, parentId) => ({ id, uuid: "l" + id, name, parentId, position: id * 1000, kind: "list" });
mock.respond("list_lists", [L(1, "Home", null), L(2, "Work", null), L(3, "Errands", null)]);
mock.respond("open_task_counts", {}); mock.respond("task_counts", {}); mock.respond("due_task_counts", {});
mock.respond("list_tasks_with_archived", []); mock.respond("list_sections", []);
mock.respond("list_vaults", []);
"""

x11 = ctypes.CDLL("libX11.so.6"); xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)

win, view = window(mock_path, setup)
result = {"code": 1}

def js(source, done):
    run_js(view, source, done)

def steps(actions, then):
    # one pointer action per 40 ms, so GTK and WebKit run their drag machinery in between
    def run():
        if not actions:
            then(); return False
        actions.pop(0)(); x11.XFlush(display); return True
    GLib.timeout_add(40, run)

def start():
    rows = """JSON.stringify([...document.querySelectorAll('[data-tour="todo-sidebar"] [role=listitem]')]
        .map(r => { const b = r.getBoundingClientRect(); return [r.textContent, b.left, b.top, b.width, b.height]; }))"""
    js(rows, drag)
    return False

def drag(text):
    rows = {r[0]: r[1:] for r in json.loads(text)}
    if "Work" not in rows or "Home" not in rows:
        print("rows not shown:", rows); Gtk.main_quit(); return
    ox, oy = win.get_window().get_origin()[1:]
    ax, ay = view.translate_coordinates(win, 0, 0)
    at = lambda name, fy: (int(ox + ax + rows[name][0] + rows[name][2] / 2), int(oy + ay + rows[name][1] + rows[name][3] * fy))
    (sx, sy), (tx, ty) = at("Work", 0.5), at("Home", fraction)
    acts = [lambda: xtst.XTestFakeMotionEvent(display, -1, sx, sy, 0),
            lambda: xtst.XTestFakeButtonEvent(display, 1, 1, 0)]
    for i in range(1, 21):
        px, py = sx + (tx - sx) * i // 20, sy + (ty - sy) * i // 20
        acts.append(lambda px=px, py=py: xtst.XTestFakeMotionEvent(display, -1, px, py, 0))
    acts += [lambda: xtst.XTestFakeMotionEvent(display, -1, tx + 1, ty, 0),
             lambda: xtst.XTestFakeMotionEvent(display, -1, tx, ty, 0),
             lambda: xtst.XTestFakeButtonEvent(display, 1, 0, 0)]
    steps(acts, lambda: GLib.timeout_add(500, check))

def check():
    js('JSON.stringify(["move_list_into", "reorder_list"].map(c => [c, window.__QIRO_MOCK__.callsOf(c)]))', report)
    return False

def report(text):
    calls = dict(json.loads(text))
    print("calls:", json.dumps(calls))
    if fraction < 1 / 3:
        ok = calls["move_list_into"] == [] and calls["reorder_list"] == [{"draggedId": 2, "targetId": 1, "before": True}]
    else:
        ok = calls["move_list_into"] == [{"draggedId": 2, "newParentId": 1}] and calls["reorder_list"] == []
    result["code"] = 0 if ok else 1
    Gtk.main_quit()

def loaded(v, event):
    if event == WebKit2.LoadEvent.FINISHED: GLib.timeout_add(2500, start)
view.connect("load-changed", loaded)
GLib.timeout_add(30000, lambda: (print("timed out"), Gtk.main_quit()))
view.load_uri(origin + "/#/todo")
Gtk.main()
sys.exit(result["code"])
