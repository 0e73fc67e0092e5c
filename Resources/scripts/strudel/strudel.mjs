// strudel: pattern text in the Strudel language to project tracks, and project tracks back to pattern
// text. Bundled at setup with @strudel/core and @strudel/mini (AGPL-3.0-or-later) into one script that
// defines `strudel3` and adds `exportStrudel` to the `studio` of the production library.
//
//   strudel3.append(text, count, startBar, newScore)
//       evaluates `text` and appends one track per instrument it plays to score.parts, in order of first
//       appearance; returns how many. One cycle spans four beats from the start of bar `startBar`.
//       Only haps whose onset lies in cycles [0, count) are kept. With `newScore` the bars are extended
//       to cover the pattern and setcpm sets their tempo to 4 × cpm BPM.
//   studio.exportStrudel()
//       the score's notes as pattern text, one layer per track (see `exportStrudel` below).
//
// Vocabulary: note (names such as "f#4", "~" rests, MIDI numbers 0–127), s / sound, stack, setcpm
// (5–80 cycles per minute), and the modifiers velocity (0–1), fast and slow (integers 1–64), late and
// clip. Velocity v becomes the note velocity round(v × 127), kept in 1…127; a note without one gets 100.
//
// Globals read: score, catalog, defaultPart; `studio` (production library) when it is there.
import { Pattern, note, s, sound, stack, noteToMidi } from '@strudel/core';
import { miniAllStrings } from '@strudel/mini';

const kits = ['bd', 'sd', 'hh', 'mt', 'cr', 'oh', 'ht', 'lt', 'ride', 'rim', 'phh'];

// Built-in sound names and the catalogue instrument (by English name) each plays.
const voices = [
  ['piano', 'Piano'], ['guitar', 'Guitar'], ['bass', 'Bass'], ['gm_piano', 'Piano'],
  ['gm_acoustic_guitar_nylon', 'Nylon Guitar'], ['gm_acoustic_bass', 'Acoustic Bass'],
  ['gm_church_organ', 'Pipe Organ'], ['gm_orchestral_harp', 'Harp'], ['gm_violin', 'Violin'],
  ['gm_viola', 'Viola'], ['gm_cello', 'Cello'], ['gm_contrabass', 'Double Bass'], ['gm_flute', 'Flute'],
  ['gm_oboe', 'Oboe'], ['gm_clarinet', 'Clarinet'], ['gm_bassoon', 'Bassoon'],
  ['gm_french_horn', 'French Horn'], ['gm_trumpet', 'Trumpet'], ['gm_trombone', 'Trombone'],
  ['gm_tuba', 'Tuba'], ['gm_timpani', 'Timpani'], ['gm_accordion', 'Accordion'],
  ['gm_harmonica', 'Harmonica'], ['gm_harpsichord', 'Harpsichord'], ['gm_celesta', 'Celesta'],
  ['gm_overdriven_guitar', 'Overdrive Guitar'], ['gm_distortion_guitar', 'Distortion Guitar'],
  ['guzheng', 'Guzheng'], ['erhu', 'Erhu'], ['guqin', 'Guqin'], ['pipa', 'Pipa'],
];
const drumsName = 'Drums';
const maximumNotes = 100000;

miniAllStrings();

function instrumentNamed(english) {
  for (const entry of catalog) if (entry.en === english) return entry.id;
  throw new Error('The instrument ' + english + ' is not in the catalogue');
}

// A written track's name: the instrument as the catalogue shows it in the window's language, with the
// drum piece after it, since every drum sound gets a track of its own.
function trackName(sound, instrument) {
  let shown = '';
  for (const entry of catalog) if (entry.id === instrument) shown = english ? entry.en : entry.zh;
  return kits.indexOf(sound) >= 0 ? shown + ' · ' + sound : shown;
}

function soundInstrument(name) {
  if (kits.indexOf(name) >= 0) return instrumentNamed(drumsName);
  for (const [voice, english] of voices) if (voice === name) return instrumentNamed(english);
  throw new Error('Unknown sound "' + String(name) + '"');
}

function counted(value, name, low, high, integer) {
  if (typeof value !== 'number' || !Number.isFinite(value) || (integer && !Number.isInteger(value)) ||
      value < low || value > high)
    throw new Error(name + ' takes ' + (integer ? 'an integer' : 'a number') + ' from ' + low + ' to ' + high);
  return value;
}

// fast and slow take plain integers only: a fractional or patterned speed could make a query do
// unbounded work, and users of this workspace write whole-number speeds. The packages call these
// methods themselves with fractions and patterns (for "%" steps, say), which pass unchanged.
for (const name of ['fast', 'slow']) {
  const plain = Pattern.prototype[name];
  Pattern.prototype[name] = function (factor) {
    if (typeof factor === 'number' || typeof factor === 'string' || factor === undefined)
      counted(factor, name, 1, 64, true);
    return plain.apply(this, arguments);
  };
}

// The start beat of bar `bar`: the running sum of n × 4 ÷ d in bar order, a denominator below 1
// counting as 1 (the program's beat clock does exactly this).
function barStart(bars, bar) {
  let beat = 0;
  for (let b = 0; b < bar && b < bars.length; b++) {
    const d = bars[b].d < 1 ? 1 : bars[b].d;
    beat += bars[b].n * 4 / d;
  }
  return beat;
}

function barsEnd(bars) { return barStart(bars, bars.length); }

function freshId() {
  if (typeof studio !== 'undefined' && studio && typeof studio.uuid === 'function') return studio.uuid();
  const hex = '0123456789ABCDEF';
  let out = '';
  for (let i = 0; i < 36; i++) {
    if (i === 8 || i === 13 || i === 18 || i === 23) { out += '-'; continue; }
    let digit = Math.floor(Math.random() * 16);
    if (i === 14) digit = 4;
    if (i === 19) digit = 8 + (digit & 3);
    out += hex[digit];
  }
  return out;
}

function pitchOf(value, drum, sound) {
  if (drum) return kits.indexOf(sound);
  if (value.note === undefined) return 60;
  let pitch = value.note;
  if (typeof pitch === 'string') {
    try { pitch = noteToMidi(pitch); } catch (e) { throw new Error('Unknown note "' + value.note + '"'); }
  }
  if (typeof pitch !== 'number' || !Number.isInteger(pitch) || pitch < 0 || pitch > 127)
    throw new Error('Notes are names such as "c4" or MIDI numbers 0–127, not ' + String(value.note));
  return pitch;
}

function velocityOf(value) {
  if (value.velocity === undefined) return 100;
  const v = counted(value.velocity, 'velocity', 0, 1, false);
  return Math.min(127, Math.max(1, Math.round(v * 127)));
}

// Runs the user's text with the vocabulary in scope; the text's last expression is the pattern.
function evaluate(text, tempo) {
  const setcpm = function (cpm) { tempo.cpm = counted(cpm, 'setcpm', 5, 80, false); };
  const run = new Function('note', 's', 'sound', 'stack', 'setcpm', 'score', 'studio', 'strudel3', 'catalog',
    'defaultPart', 'patternText', 'repeatCount', 'startBar', 'newScore', 'text', 'return eval(text);');
  const pattern = run(note, s, sound, stack, setcpm, undefined, undefined, undefined, undefined, undefined,
    undefined, undefined, undefined, undefined, text);
  if (!(pattern instanceof Pattern))
    throw new Error('The pattern text must end with a pattern, such as note("c4 e4 g4")');
  return pattern;
}

function append(text, count, startBar, newScore) {
  if (typeof text !== 'string') throw new Error('The pattern text must be a string');
  counted(count, 'The cycle count', 1, 64, true);
  const tempo = { cpm: undefined };
  const pattern = evaluate(text, tempo);
  const bars = score.bars;
  const start = barStart(bars, startBar);
  const haps = pattern.queryArc(0, count).filter(function (hap) {
    return hap.whole && hap.hasOnset() && hap.whole.begin.valueOf() >= 0 && hap.whole.begin.valueOf() < count;
  });
  if (haps.length > maximumNotes) throw new Error('The pattern plays more than ' + maximumNotes + ' notes');
  haps.sort(function (a, b) { return a.whole.begin.valueOf() - b.whole.begin.valueOf(); });

  // One track per sound, in order of first appearance: each drum sound and each voice gets a track of
  // its own, so a user can mix and edit "bd" apart from "hh" after the write.
  const tracks = [];
  const bySound = new Map();
  for (const hap of haps) {
    const value = typeof hap.value === 'object' && hap.value !== null ? hap.value : { note: hap.value };
    const sound = value.s === undefined ? 'piano' : value.s;
    const instrument = soundInstrument(sound);
    const drum = kits.indexOf(sound) >= 0;
    let track = bySound.get(sound);
    if (!track) {
      track = JSON.parse(JSON.stringify(defaultPart));
      track.id = freshId();
      track.instrument = instrument;
      track.name = trackName(sound, instrument);
      // Two sounds of one instrument ("piano" and "gm_piano") are told apart by a number.
      for (let n = 2; tracks.some(function (other) { return other.name === track.name; }); ++n)
        track.name = trackName(sound, instrument) + ' ' + n;
      track.notes = [];
      bySound.set(sound, track);
      tracks.push(track);
    }
    const clip = value.clip === undefined ? 1 : counted(value.clip, 'clip', 0.000001, 1, false);
    const begin = hap.whole.begin.valueOf();
    const end = hap.whole.end.valueOf();
    track.notes.push({
      id: freshId(), pitch: pitchOf(value, drum, sound), start: start + begin * 4,
      duration: (end - begin) * 4 * clip, velocity: velocityOf(value), style: 'normal', bend: 0, lag: 0,
    });
  }

  if (newScore) {
    const last = bars.length ? bars[bars.length - 1] : { n: 4, d: 4, bpm: 120, endBPM: 120, label: '' };
    const cover = start + 4 * count;
    while (barsEnd(bars) < cover) {
      const copy = JSON.parse(JSON.stringify(last));
      copy.label = '';
      delete copy.keySignature;
      bars.push(copy);
    }
    if (tempo.cpm !== undefined) for (const bar of bars) { bar.bpm = 4 * tempo.cpm; bar.endBPM = 4 * tempo.cpm; }
  }
  for (const track of tracks) score.parts.push(track);
  return tracks.length;
}

// One layer per track: its notes split into lanes where no two notes overlap, each lane one sequence of
// sixteenth steps slowed to the whole length, so `read` gives back the same pitch, start, duration and
// velocity for notes on a sixteenth grid. Notes off the grid are moved to the nearest sixteenth (halves
// up), and their durations too, at least one sixteenth; notes after 64 cycles are left out. A track's
// sound is the first built-in sound of its instrument, or "piano" for an instrument with none.
function exportStrudel() {
  let steps = 0;
  const layers = [];
  const drums = instrumentNamed(drumsName);
  for (const part of score.parts) {
    const events = [];
    for (const tone of part.notes) {
      const at = Math.round(tone.start * 4);
      const length = Math.max(1, Math.round(tone.duration * 4));
      if (at < 0 || at >= 64 * 16) continue;
      events.push({ at: at, length: Math.min(length, 64 * 16 - at), pitch: tone.pitch, velocity: tone.velocity });
      steps = Math.max(steps, Math.min(at + length, 64 * 16));
    }
    if (events.length) layers.push({ part: part, events: events });
  }
  const cycles = Math.max(1, Math.min(64, Math.ceil(steps / 16)));
  const total = cycles * 16;
  const lines = ['// Quillmar cycles ' + cycles];
  const out = [];
  for (const layer of layers) {
    const drum = layer.part.instrument === drums;
    let sound = 'piano';
    if (!drum) {
      for (const [voice, english] of voices) {
        if (catalog.some(function (entry) { return entry.en === english && entry.id === layer.part.instrument; })) {
          sound = voice;
          break;
        }
      }
    }
    layer.events.sort(function (a, b) { return a.at - b.at || a.pitch - b.pitch; });
    const lanes = [];
    for (const event of layer.events) {
      let lane = lanes.find(function (l) { return l.end <= event.at; });
      if (!lane) { lane = { end: 0, events: [] }; lanes.push(lane); }
      lane.events.push(event);
      lane.end = event.at + event.length;
    }
    for (const lane of lanes) {
      const values = [];
      const weights = [];
      let position = 0;
      for (const event of lane.events) {
        if (event.at > position) { values.push(null); weights.push(event.at - position); }
        values.push(event);
        weights.push(event.length);
        position = event.at + event.length;
      }
      if (position < total) { values.push(null); weights.push(total - position); }
      const step = function (text, weight) { return weight === 1 ? text : text + '@' + weight; };
      const heads = values.map(function (v, i) {
        return step(v === null ? '~' : drum ? kits[v.pitch] || 'bd' : String(v.pitch), weights[i]);
      });
      const levels = values.map(function (v, i) { return step(v === null ? '~' : String(v.velocity / 127), weights[i]); });
      const head = drum ? 's("' + heads.join(' ') + '")' : 'note("' + heads.join(' ') + '").s("' + sound + '")';
      out.push('  ' + head + '.velocity("' + levels.join(' ') + '").slow(' + cycles + ')');
    }
  }
  if (!out.length) return lines[0] + '\nnote("~")';
  lines.push('stack(');
  lines.push(out.join(',\n'));
  lines.push(')');
  return lines.join('\n');
}

globalThis.strudel3 = { append: append };
if (typeof globalThis.studio === 'object' && globalThis.studio !== null) globalThis.studio.exportStrudel = exportStrudel;
else globalThis.studio = { exportStrudel: exportStrudel };
