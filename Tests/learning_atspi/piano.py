"""What a screen reader sees of the stage piano in a running program, through AT-SPI.

Usage: piano.py PID. Finds the application of that process, lists its piano keys (buttons named
"<pitch>, <solfège>...") with their role, extents and actions, invokes "Play as my answer" on F♯4 and
prints, as JSON, the keys and the practice status text read after it."""
import json
import re
import sys
import time

import pyatspi

pid = int(sys.argv[1])
KEY = re.compile(r"^[A-G]\u266f?-?\d+, ")


def application():
    for _ in range(200):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.1)
    return None


def walk(node, out, depth=0):
    if node is None or depth > 60:
        return
    out.append(node)
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            walk(node.getChildAtIndex(i), out, depth + 1)
        except Exception:
            pass


def describe(node):
    entry = {"name": node.name, "role": node.getRoleName()}
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        entry["extents"] = [box.x, box.y, box.width, box.height]
    except Exception:
        entry["extents"] = None
    try:
        action = node.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
    except Exception:
        entry["actions"] = []
    return entry


app = application()
if app is None:
    print(json.dumps({"error": "no application with pid %d" % pid}))
    sys.exit(0)

nodes = []
walk(app, nodes)
keys = [n for n in nodes if n.name and KEY.match(n.name)]
result = {"keys": [describe(n) for n in keys], "invoked": False, "status": []}
for node in keys:
    if node.name.startswith("F\u266f4, "):
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == "Play as my answer":
                result["invoked"] = bool(action.doAction(i))
        break
time.sleep(1.0)
nodes = []
walk(app, nodes)
result["status"] = [n.name for n in nodes if n.name and n.name.startswith("Play note")]
print(json.dumps(result))
