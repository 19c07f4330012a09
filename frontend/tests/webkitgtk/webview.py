# What the WebKitGTK checks share: the built interface served over HTTP (any
# unknown path answers index.html, as the application protocol does), and a
# GTK 3 window with one WebKit2 4.1 view that runs the mock shell and the
# check's own set-up before the page's scripts.
import functools, http.server, json, os, threading
import gi
gi.require_version("Gtk", "3.0"); gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2

class _Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a): pass
    def send_head(self):
        path = self.translate_path(self.path.split("?")[0])
        if not os.path.isfile(path): self.path = "/index.html"
        return super().send_head()

def serve(dist):
    """Serves `dist` on a free local port; returns its origin."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(_Handler, directory=dist))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://127.0.0.1:{server.server_address[1]}"

def window(mock_path, setup):
    """A 1280×800 window and its view; `setup` runs with `mock` bound to the mock shell."""
    script = open(mock_path).read() + "\n;(function (mock) {" + setup + "})(window.__QIRO_MOCK__);"
    win = Gtk.Window(); win.set_default_size(1280, 800); win.move(0, 0)
    content = WebKit2.UserContentManager()
    content.add_script(WebKit2.UserScript(script, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                          WebKit2.UserScriptInjectionTime.START, None, None))
    view = WebKit2.WebView.new_with_user_content_manager(content)
    win.add(view); win.show_all()
    return win, view

def js(view, source, done):
    """Evaluates `source` in the page and calls `done` with its JSON value; an error ends the run."""
    def finish(v, res):
        try:
            value = v.evaluate_javascript_finish(res)
            done(json.loads(value.to_json(0)) if value is not None else None)
        except Exception as e:
            print("js error:", e); Gtk.main_quit()
    view.evaluate_javascript(source, -1, None, None, None, finish)
