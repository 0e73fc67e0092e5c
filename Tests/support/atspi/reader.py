"""What the AT-SPI reader scripts share: the application of a process on the accessibility bus, and its
tree of accessible objects. The scripts put this folder on sys.path to import it."""
import json
import sys
import time

import pyatspi


def application(pid, tries=200):
    """The accessible application of process `pid`, waiting up to tries / 10 seconds for it; None when
    it never shows."""
    for _ in range(tries):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.1)
    return None


def nodes(root, limit=60):
    """Every object under `root`, root first, depth first, at most `limit` levels deep; objects that
    fail to answer are passed over."""
    out = []

    def walk(node, depth):
        if node is None or depth > limit:
            return
        out.append(node)
        try:
            count = node.childCount
        except Exception:
            return
        for i in range(count):
            try:
                walk(node.getChildAtIndex(i), depth + 1)
            except Exception:
                pass

    walk(root, 0)
    return out


def application_from_argv():
    """The application of the process named by the first argument; when it never shows, prints the
    error as JSON and exits."""
    pid = int(sys.argv[1])
    app = application(pid)
    if app is None:
        print(json.dumps({"error": "no application with pid %d" % pid}))
        sys.exit(0)
    return app
