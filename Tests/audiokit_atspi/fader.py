"""What a screen reader sees of the kit's fader in a running program, through AT-SPI.

Usage: fader.py PID. Finds the application of that process and its slider named "Gain", prints its role,
name, value and child count, runs its increase action and prints, as JSON, what it found."""
import json
import sys
import time

import pyatspi

pid = int(sys.argv[1])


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


app = application()
if app is None:
    print(json.dumps({"error": "no application with pid %d" % pid}))
    sys.exit(0)

nodes = []
walk(app, nodes)
faders = [n for n in nodes if n.name == "Gain"]
if not faders:
    print(json.dumps({"error": "no element named Gain", "names": [n.name for n in nodes]}))
    sys.exit(0)
fader = faders[0]
result = {"role": fader.getRoleName(), "name": fader.name, "children": fader.childCount, "invoked": False}
try:
    result["value"] = fader.queryValue().currentValue
except Exception as error:
    result["value"] = None
    result["valueError"] = str(error)
try:
    action = fader.queryAction()
    result["actions"] = [action.getName(i) for i in range(action.nActions)]
    for i in range(action.nActions):
        if action.getName(i).lower() in ("increase", "increment"):
            result["invoked"] = bool(action.doAction(i))
except Exception as error:
    result["actionError"] = str(error)
time.sleep(0.5)
print(json.dumps(result))
