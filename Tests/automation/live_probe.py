#!/usr/bin/env python3
"""Sends a table of hostile and malformed requests to a live-control socket, each followed by a good
status request, and prints one line per case: its name, then PASS or FAIL with what happened."""
import json
import os
import select
import socket
import sys
import time

PATH = sys.argv[1]
failures = 0


def connect():
    """A connection as the program's own client makes it: a full backlog is retried for up to 1 s."""
    deadline = time.monotonic() + 1
    while True:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(10)
        try:
            s.connect(PATH)
            return s
        except BlockingIOError:
            s.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.005)


def read_reply(s, limit=10.0):
    s.settimeout(limit)
    data = b""
    try:
        while not data.endswith(b"\n"):
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except (ConnectionResetError, BrokenPipeError):
        pass
    return data


def ask(payload, half_close=False):
    s = connect()
    try:
        s.sendall(payload)
        if half_close:
            s.shutdown(socket.SHUT_WR)
        return read_reply(s)
    finally:
        s.close()


def report(name, ok, detail=""):
    global failures
    if not ok:
        failures += 1
    print(f"{name}: {'PASS' if ok else 'FAIL'} {detail}".rstrip(), flush=True)


def still_serving(name):
    # Connections of the case before may still hold every slot for a moment, and then a new one is closed
    # at once: try again briefly before calling the server gone.
    deadline = time.monotonic() + 3
    while True:
        try:
            reply = ask(b'{"action":"status"}\n')
        except (BrokenPipeError, ConnectionResetError):
            reply = b""
        if reply or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    try:
        value = json.loads(reply)
        ok = value.get("ok") is True and len(value) == 20
    except ValueError:
        ok = False
    report(name + " / then status", ok, "" if ok else repr(reply[:200]))


def expect_error(name, payload, error, half_close=False):
    reply = ask(payload, half_close)
    try:
        value = json.loads(reply)
        ok = value == {"ok": False, "error": error} and reply.endswith(b"\n") and reply.count(b"\n") == 1
    except ValueError:
        ok = False
    report(name, ok, "" if ok else repr(reply[:200]))
    still_serving(name)


def padded(size):
    """A JSON object of exactly `size` bytes whose extra key the server refuses after reading it."""
    head = b'{"action":"status","pad":"'
    tail = b'"}'
    return head + b"x" * (size - len(head) - len(tail)) + tail


limit = 2 * 1024 * 1024
cases = [
    ("exactly 2 MiB is read", padded(limit) + b"\n", "Unexpected command parameter"),
    ("one byte over 2 MiB", padded(limit + 1) + b"\n", "Message exceeds 2 MiB"),
    ("invalid UTF-8", b'{"action":"\xff\xfe"}\n', "Expected a JSON object"),
    ("empty line", b"\n", "Expected a JSON object"),
    ("array", b"[1,2]\n", "Expected a JSON object"),
    ("string", b'"status"\n', "Expected a JSON object"),
    ("truncated JSON", b'{"action":\n', "Expected a JSON object"),
    ("nul bytes", b'{"action":"st\x00atus"}\n', "Expected a JSON object"),
    ("deep nesting", b"[" * 100000 + b"\n", "Expected a JSON object"),
    ("action missing", b'{"bar":1}\n', "Missing action"),
    ("action a number", b'{"action":5}\n', "Missing action"),
    ("unknown action", b'{"action":"format-disk"}\n', "Unknown action"),
    ("extra key", b'{"action":"status","x":1}\n', "Unexpected command parameter"),
    ("bar true", b'{"action":"play","bar":true}\n', "Invalid bar"),
    ("bar text", b'{"action":"play","bar":"2"}\n', "Invalid bar"),
    ("bar huge", b'{"action":"play","bar":1e300}\n', "Invalid bar"),
    ("bar fraction", b'{"action":"seek","bar":2.5}\n', "Invalid bar"),
    ("enabled 1", b'{"action":"metro","enabled":1}\n', "Expected enabled as boolean"),
    ("apply without song", b'{"action":"apply"}\n', "Expected a song without voice data"),
    ("apply with voice", b'{"action":"apply","song":{"voice":"AA=="}}\n', "Expected a song without voice data"),
    ("apply with a broken song", b'{"action":"apply","song":{"bpm":"fast"}}\n', "Invalid command or project"),
    ("studio action without desk", b'{"action":"studioStatus"}\n', "Studio not attached"),
]
for name, payload, error in cases:
    expect_error(name, payload, error)

expect_error("no line feed, then the client closes", b'{"action":"play","bar":0}', "Invalid bar", half_close=True)

# Two requests in one write: the first is answered, the rest ignored.
metro = json.loads(ask(b'{"action":"status"}\n'))["metro"]
flip = b'{"action":"metro","enabled":%s}\n' % (b"false" if metro else b"true")
reply = ask(b'{"action":"status"}\n' + flip)
value = json.loads(reply) if reply else {}
after = json.loads(ask(b'{"action":"status"}\n'))["metro"]
report("two requests in one write", value.get("ok") is True and after == metro and reply.count(b"\n") == 1,
       repr(reply[:100]))
still_serving("two requests")

# Silence: the server gives up after 2 s with an error reply.
start = time.monotonic()
s = connect()
reply = read_reply(s, 6)
s.close()
waited = time.monotonic() - start
report("silent client", json.loads(reply or b"{}") == {"ok": False, "error": "Live control timed out"} and 1.8 < waited < 4,
       f"{reply!r} after {waited:.2f}s")
still_serving("silent client")

# A trickle that is still short of its line feed after 2 s.
s = connect()
start = time.monotonic()
for byte in b'{"action":"status"':
    try:
        s.send(bytes([byte]))
    except OSError:
        break
    time.sleep(0.15)
    if time.monotonic() - start > 3:
        break
reply = read_reply(s, 6)
s.close()
report("trickling client", json.loads(reply or b"{}").get("error") in ("Live control timed out", "Timed out"), repr(reply))
still_serving("trickling client")

# Hanging up before the reply is read: the studio must not die of SIGPIPE.
for _ in range(20):
    s = connect()
    try:
        s.sendall(b'{"action":"project"}\n')
    except (BrokenPipeError, ConnectionResetError):
        pass  # every slot was busy, so the server closed this one at once
    s.close()
time.sleep(0.3)
still_serving("hang up before the reply")

# Four connections hold every slot; a fifth waits its turn instead of being closed unanswered: once the
# four reach their read limit it is served, and since it sends nothing it too is answered with the
# read limit's time-out. A slot can still be
# finishing an earlier client's request, which closes one of the four instead: then they all go, the
# slots drain, and the four try again.
def closed_by_server(s):
    ready, _, _ = select.select([s], [], [], 0)
    if not ready:
        return False
    try:
        return s.recv(1, socket.MSG_PEEK) == b""
    except OSError:
        return True

for attempt in range(10):
    held = [connect() for _ in range(4)]
    time.sleep(0.3)
    if not any(closed_by_server(s) for s in held):
        break
    for s in held:
        s.close()
    time.sleep(2.5)
fifth = connect()
start = time.monotonic()
fifth.sendall(b'{"action":"status"}\n')
reply = read_reply(fifth, 6)
report("fifth connection waits its turn", json.loads(reply or b"{}").get("ok") is True and time.monotonic() - start < 4.5, repr(reply))
fifth.close()
for s in held:
    s.close()
time.sleep(0.3)
still_serving("four held connections")

# A burst: each connection is served or closed, none hangs.
burst = []
refused = 0
for _ in range(300):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.setblocking(False)
    try:
        s.connect(PATH)
        burst.append(s)
    except (BlockingIOError, ConnectionRefusedError):
        refused += 1
        s.close()
for s in burst:
    try:
        s.send(b'{"action":"status"}\n')
    except OSError:
        pass
deadline = time.monotonic() + 20
served = closed = 0
pending = {s: b"" for s in burst}
while pending and time.monotonic() < deadline:
    ready, _, _ = select.select(list(pending), [], [], 0.5)
    for s in ready:
        try:
            chunk = s.recv(65536)
        except OSError:
            chunk = b""
        if chunk:
            pending[s] += chunk
            if not chunk.endswith(b"\n"):
                continue
            served += 1
        else:
            closed += 1
        del pending[s]
        s.close()
report("burst of 300 connections", not pending and served > 0,
       f"served {served}, closed {closed}, refused at connect {refused}, hanging {len(pending)}")
for s in pending:
    s.close()
time.sleep(2.5)
still_serving("burst")

sys.exit(1 if failures else 0)
