#!/usr/bin/env python3
"""Writes Resources/Yanyu.json, the stage song behind the demo project: 48 bars of 4/4 in G gong
pentatonic for guzheng, erhu, cello and qudi. Deterministic: the same file on every run."""
import json
import sys
import uuid

STEPS = 16  # a bar of 4/4 in sixteenths
BARS = 48
SPACE = uuid.UUID("6f1d2c3a-8b4e-4c1a-9d7e-2a5b3c4d5e6f")
GUZHENG, ERHU, CELLO, QUDI = 7, 8, 11, 93
CATALOGUE = 107  # instruments in the stage's catalogue: one mixer entry each

# G A B D E over three octaves (MIDI pitches).
SCALE = [43, 45, 47, 50, 52, 55, 57, 59, 62, 64, 67, 69, 71, 74, 76, 79, 81, 83]
CHORDS = ["G", "Em", "C", "D", "G", "Em", "Am", "D"]
BASS = {"G": 43, "Em": 40, "C": 36, "D": 38, "Am": 45}
# The erhu's phrase: (scale degree, length in sixteenths), four bars each.
PHRASES = [
    [(10, 8), (9, 4), (8, 4), (9, 12), (11, 4), (12, 8), (11, 8), (10, 16)],
    [(8, 6), (9, 2), (10, 8), (12, 8), (11, 8), (10, 4), (9, 4), (8, 16)],
    [(12, 8), (13, 8), (12, 4), (11, 4), (10, 8), (9, 8), (10, 8), (8, 16)],
    [(9, 4), (10, 4), (11, 8), (10, 8), (9, 4), (8, 4), (10, 16), (8, 16)],
]
SECTIONS = ["烟起", "江面", "渡口", "月升", "对歌", "归舟"]

events = []


def note(track, pitch, start, length, velocity, lag=0.0):
    n = len(events)
    events.append({"d": length, "id": str(uuid.uuid5(SPACE, f"{track}-{start}-{pitch}-{n}")).upper(),
                   "lag": lag, "n": pitch, "s": start, "t": track, "v": velocity})


for bar in range(BARS):
    at = bar * STEPS
    chord = CHORDS[bar % len(CHORDS)]
    root = BASS[chord]
    swell = 8 if 12 <= bar < 40 else 0
    # Guzheng: rising arpeggios of the chord's pentatonic neighbours, a long note to close each phrase.
    base = SCALE.index(root + 12) if root + 12 in SCALE else SCALE.index(min(SCALE, key=lambda p: abs(p - root - 12)))
    if bar % 4 == 3:
        note(GUZHENG, SCALE[base + 2], at, 8, 62 + swell, 0.012)
        note(GUZHENG, SCALE[base + 4], at + 8, 8, 58 + swell, 0.016)
    else:
        for i, degree in enumerate([0, 2, 4, 5, 4, 2, 3, 1]):
            note(GUZHENG, SCALE[min(base + degree, len(SCALE) - 1)], at + 2 * i, 2, 56 + swell - (i % 2) * 4,
                 0.004 + 0.002 * (i % 3))
    # Cello: the root as two half notes.
    note(CELLO, root, at, 8, 60 + swell)
    note(CELLO, root + 7 if chord != "D" else root + 5, at + 8, 8, 56 + swell)
    # Erhu: the phrases from bar 4, resting in the first and the last four bars.
    if 4 <= bar < BARS - 4 and bar % 4 == 0:
        phrase = PHRASES[(bar // 4) % len(PHRASES)]
        step = at
        for degree, length in phrase:
            note(ERHU, SCALE[degree], step, length, 70 + swell, 0.01)
            step += length
    # Qudi: an answer an octave up in the middle of the piece.
    if 16 <= bar < 40 and bar % 4 == 2:
        for i, (degree, length) in enumerate([(14, 4), (13, 4), (12, 8), (13, 8), (11, 8)]):
            note(QUDI, SCALE[degree], at + sum(l for _, l in [(14, 4), (13, 4), (12, 8), (13, 8), (11, 8)][:i]),
                 length, 64 + swell, 0.008)

song = {
    "automation": True,
    "bpm": 72,
    "chords": [CHORDS[b % len(CHORDS)] for b in range(BARS)],
    "events": events,
    "extraTracks": [GUZHENG, ERHU, CELLO, QUDI],
    "genre": "classical",
    "halls": [],
    "hi": 3,
    "lo": 0,
    "loop": False,
    "markers": [0, 8, 16, 24, 32, 40],
    "pan": {"7": -0.3, "8": 0.2, "11": -0.1, "93": 0.35},
    "piano": "felt",
    "reverb": {"damping": 0.46, "decay": 0.38, "enabled": True, "legacy": False, "mix": 0.4, "predelay": 0.18},
    "reverbAutomation": True,
    "sections": SECTIONS,
    "title": "烟雨渡 · 江月",
    "volume": [0.86] * CATALOGUE,
    "mute": [False] * CATALOGUE,
    "solo": [False] * CATALOGUE,
    "tones": {"7": [0.72, 0.56, 0.62, 0.44], "8": [0.76, 0.48, 0.58, 0.4], "11": [0.74, 0.42, 0.55, 0.38],
              "93": [0.7, 0.5, 0.5, 0.36]},
}
json.dump(song, open(sys.argv[1], "w", encoding="utf-8"), ensure_ascii=False, sort_keys=True, separators=(",", ":"))
