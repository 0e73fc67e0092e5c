"""What a screen reader sees of the stage piano in a running program, through AT-SPI.

Usage: piano.py PID. Finds the application of that process, lists its piano keys (buttons named
"<pitch>, <solfège>...") with their role, extents and actions, invokes "Play as my answer" on F♯4 and
prints, as JSON, the keys and the practice status text read after it."""
import json
import re
import sys
import time
from pathlib import Path

import pyatspi

# The shared reader beside the session script; no bytecode cache in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support" / "atspi"))
import reader  # noqa: E402

KEY = re.compile(r"^[A-G]\u266f?-?\d+, ")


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


app = reader.application_from_argv()
nodes = reader.nodes(app)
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
nodes = reader.nodes(app)
result["status"] = [n.name for n in nodes if n.name and n.name.startswith("Play note")]
print(json.dumps(result))
