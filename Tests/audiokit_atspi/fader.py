"""What a screen reader sees of the kit's fader in a running program, through AT-SPI.

Usage: fader.py PID. Finds the application of that process and its slider named "Gain", prints its role,
name, value and child count, runs its increase action and prints, as JSON, what it found."""
import json
import sys
import time
from pathlib import Path

# The shared reader beside the session script; no bytecode cache in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support" / "atspi"))
import reader  # noqa: E402

app = reader.application_from_argv()
nodes = reader.nodes(app)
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
