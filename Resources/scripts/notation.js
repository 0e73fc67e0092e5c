// notation: note names and ABC tunes, for score scripts.
//
//   notation.midi('C4')        -> 60   C4 is middle C; letters A-G, then '#', 'b', '♯' or '♭' (doubled
//                                     for a double sharp or flat), then an octave from -1 to 9.
//                                     A number is returned as it is. An unknown name throws an Error.
//   notation.name(61)          -> 'C#4'
//   notation.abc(text)         -> the first tune of an ABC text:
//       { title, meter: {n, d}, tempo, notes: [{pitch, start, duration}], chords: [{beat, text}] }
//     Times are in quarter-note beats from the start of the tune; `tempo` is in quarter notes per
//     minute, or null when the tune has no Q: field. Repeats and endings are played out, and the parts
//     in the order a P: field of the header gives ("P:ABAB", "P:A2B", "P:(AB)2"); without one, a P: in
//     the body is only a label. A bar's "&" overlay sounds with the bar, from its start; "(& … & … &)"
//     overlays span bars, each voice from the "(&". Grace notes, decorations, lyrics, comments and the
//     field lines the reader does not use are skipped; only the first voice of a multi-voice tune is
//     read: the music before the body's first V: line, and the voice the header declares first (or else
//     the one the body names first), with the header's key, length and meter and its own, never another
//     voice's. A clef's octave mark ("clef=treble-8"), "octave=" and "transpose=" on a K: or V: field move
//     the notes of its voice as a player transposes them; a body P: line starts its part for every
//     voice, wherever it stands. A tune that holds notes but plays none of them, or only grace notes, is refused,
//     and so is a text that reads to no notes: for its bytes that are no UTF-8 text, its missing K: line
//     or its want of notes. A length or a tuplet that gives no time ("A/0", "(0") is refused where it stands.
//     Chord symbols ("Am") are kept; annotations ("^text") are not.
//     Each note also carries `line`, not enumerated: the line of the text it is written on (1 is the
//     first). An error in the tune carries `abcLine`, the line of the text it was found on.
//
// Nothing here reads a global when the file loads but `words`, which words the refusals.
var notation = (function () {
  'use strict';

  var say = words;

  var letterSteps = { C: 0, D: 2, E: 4, F: 5, G: 7, A: 9, B: 11 };
  var sharpNames = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];

  function midi(name) {
    if (typeof name === 'number') return name;
    var m = /^([A-Ga-g])((?:#|b|♯|♭){0,2})(-1|[0-9])$/.exec(String(name).trim());
    if (!m) throw say.refusal('未知的音名：' + String(name), 'Unknown note name: ' + String(name));
    var pitch = letterSteps[m[1].toUpperCase()];
    for (var i = 0; i < m[2].length; i++) pitch += (m[2][i] === '#' || m[2][i] === '♯') ? 1 : -1;
    return pitch + (Number(m[3]) + 1) * 12;
  }

  function name(pitch) {
    if (typeof pitch !== 'number' || !isFinite(pitch))
      throw say.refusal('未知的音高：' + String(pitch), 'Unknown pitch: ' + String(pitch));
    var p = Math.round(pitch);
    return sharpNames[((p % 12) + 12) % 12] + String(Math.floor(p / 12) - 1);
  }

  // ---- ABC ----------------------------------------------------------------------------------------

  var majorFifths = { C: 0, G: 1, D: 2, A: 3, E: 4, B: 5, 'F#': 6, 'C#': 7,
                      F: -1, Bb: -2, Eb: -3, Ab: -4, Db: -5, Gb: -6, Cb: -7,
                      'G#': 8, 'D#': 9, 'A#': 10, 'E#': 11, 'B#': 12, Fb: -8 };
  var modeShift = { maj: 0, ion: 0, mix: -1, dor: -2, aeo: -3, min: -3, m: -3, phr: -4, loc: -5, lyd: 1 };
  var sharpOrder = 'FCGDAEB';

  function fraction(text) {
    var m = /^\s*(\d+)\s*\/\s*(\d+)\s*$/.exec(text);
    return m && Number(m[2]) > 0 ? Number(m[1]) / Number(m[2]) : null;
  }

  function parseMeter(text) {
    var t = text.trim();
    if (t === 'C') return { n: 4, d: 4 };
    if (t === 'C|') return { n: 2, d: 2 };
    var m = /^\(?([\d+]+)\)?\s*\/\s*(\d+)/.exec(t);
    if (!m) return null;
    var n = m[1].split('+').reduce(function (a, b) { return a + (Number(b) || 0); }, 0);
    return n > 0 && Number(m[2]) > 0 ? { n: n, d: Number(m[2]) } : null;
  }

  // Quarter notes per minute, or null. "1/4=96", "3/8=60", "1/4 1/8=60", "Allegro" 1/4=120", and the
  // bare form "96", quarter notes as ABC 2.1 reads it.
  function parseTempo(text, unit) {
    var t = text.replace(/"[^"]*"/g, ' ').trim();
    var eq = t.indexOf('=');
    if (eq < 0) {
      var bare = /^(\d+(?:\.\d+)?)$/.exec(t);
      return bare ? Number(bare[1]) : null;
    }
    var beats = t.slice(0, eq).trim().split(/\s+/);
    var length = 0;
    for (var i = 0; i < beats.length; i++) {
      var f = fraction(beats[i]);
      if (f === null) {
        if (/^C\d*$/.test(beats[i])) f = unit * (Number(beats[i].slice(1)) || 1);
        else return null;
      }
      length += f;
    }
    var bpm = Number(/^\s*(\d+(?:\.\d+)?)/.exec(t.slice(eq + 1)) ? /^\s*(\d+(?:\.\d+)?)/.exec(t.slice(eq + 1))[1] : NaN);
    return isFinite(bpm) && length > 0 ? bpm * length * 4 : null;
  }

  // Letter -> semitone shift of the key signature.
  function parseKey(text) {
    var key = { C: 0, D: 0, E: 0, F: 0, G: 0, A: 0, B: 0 };
    var t = text.replace(/%.*$/, '').replace(/\b(clef|middle|transpose|octave|stafflines)\s*=\s*\S+/g, ' ');
    // Explicit accidentals may stand apart ("K:D ^c") or right after the key ("K:C^f^c").
    var listed = [];
    t = t.replace(/(\^\^|\^|__|_|=)([A-Ga-g])/g, function (all) { listed.push(all); return ' '; }).trim();
    var words = t.split(/\s+/).filter(function (w) { return w && w.indexOf('=') < 0; });
    // "exp": the listed accidentals are the whole signature.
    var explicit = words.some(function (w) { return /^exp/i.test(w); });
    var first = words.length ? words[0] : '';
    var rest = words.slice(1);
    if (first === 'none' || first === '' || (explicit && /^[A-G]/.test(first))) {
      // no signature
    } else if (first === 'HP' || first === 'Hp') {
      // The bagpipe keys: HP writes no signature, but both play F sharp and C sharp.
      key.F = 1; key.C = 1;
    } else {
      var m = /^([A-G])([#b]?)(.*)$/.exec(first);
      if (m) {
        var modeText = (m[3] || (rest.length && /^[A-Za-z]{3}/.test(rest[0]) && !/^(exp|clef)/i.test(rest[0]) ? rest.shift() : '')).toLowerCase();
        var mode = modeText === 'm' ? 'm' : modeText.slice(0, 3);
        var fifths = (majorFifths[m[1] + m[2]] || 0) + (modeShift[mode] || 0);
        if (fifths > 0) for (var i = 0; i < Math.min(fifths, 7); i++) key[sharpOrder[i]] += 1;
        if (fifths < 0) for (var j = 0; j < Math.min(-fifths, 7); j++) key[sharpOrder[6 - j]] -= 1;
      } else {
        rest.unshift(first);
      }
    }
    for (var k = 0; k < listed.length; k++) {
      var a = /^(\^\^|\^|__|_|=)([A-Ga-g])$/.exec(listed[k]);
      if (!a) continue;
      key[a[2].toUpperCase()] = { '^^': 2, '^': 1, '__': -2, '_': -1, '=': 0 }[a[1]];
    }
    return key;
  }

  // The octaves and semitones a K: or V: field moves its voice's notes by, as a player transposes them:
  // a clef's "-8"/"+8" ("-15"/"+15" for two octaves), "octave=N", which stands for the clef's mark when
  // both are given, and "transpose=N". A clef named without a mark plays as written. Only what the
  // field names is returned, so that the rest stays as it was.
  var clefWords = /^(treble|bass|alto|tenor|baritone|soprano|mezzosoprano|perc|none)[1-5]?(?:([+-])(8|15))?$/i;
  var clefLetters = /^([CFG])[1-5]?(?:([+-])(8|15))?$/;

  function moves(words) {
    var out = {};
    var clef = null;
    for (var i = 0; i < words.length; i++) {
      var named = /^(clef|octave|transpose)=(.*)$/.exec(words[i]);
      var c = null;
      if (named && named[1] === 'clef') c = clefWords.exec(named[2]) || clefLetters.exec(named[2]);
      else if (named) { if (/^[+-]?\d{1,3}$/.test(named[2])) out[named[1]] = Number(named[2]); }
      else c = clefWords.exec(words[i]);
      if (c) clef = c[2] ? (c[2] === '+' ? 1 : -1) * (c[3] === '8' ? 1 : 2) : 0;
    }
    if (!('octave' in out) && clef !== null) out.octave = clef;
    return out;
  }

  // The words of a field, "name = value" written as one.
  function fieldWords(text) {
    return text.replace(/%.*$/, '').replace(/"[^"]*"/g, ' ').replace(/\s*=\s*/g, '=').trim().split(/\s+/)
      .filter(function (w) { return w !== ''; });
  }

  function defaultUnit(meter) { return meter && meter.n / meter.d < 0.75 ? 1 / 16 : 1 / 8; }

  // What a tune may play out to: the elements its parts lay out and its repeats play again, and the
  // notes its parts lay out. Far below what the script engine may hold, so that an order without end is
  // refused as one; a long tune without repeats is only as long as its text.
  var maxPlayed = 1000000;
  var maxPartNesting = 64;
  var maxSounding = 4000000;

  function tuneError(zh, en, line) {
    var e = say.refusal(zh, en);
    e.abcLine = line;
    return e;
  }

  // The lines of the first tune: from its X: line (or the start) to the next X: line or empty line,
  // and the index of its first line in the text.
  function firstTune(text) {
    var lines = String(text).split(/\r\n|\n|\r/);
    var start = 0;
    for (var i = 0; i < lines.length; i++) if (/^X:/.test(lines[i])) { start = i; break; }
    var out = [];
    var body = false;
    for (var j = start; j < lines.length; j++) {
      var line = lines[j];
      if (j > start && /^X:/.test(line)) break;
      if (line.trim() === '' && body) break;
      if (/^K:/.test(line)) body = true;
      out.push(line);
    }
    return { lines: out, first: start };
  }

  function abc(text) {
    var found = firstTune(text);
    var lines = found.lines;
    var lineNo = found.first + 1;  // the line being read, counted in the whole text
    var partsLine = null;          // the header's P: line
    var tune = { title: '', meter: { n: 4, d: 4 }, tempo: null, notes: [], chords: [] };
    var meterSeen = null;
    var unit = null;
    var tempoText = null;
    var key = parseKey('C');
    var octaves = 0;       // what the voice's clef mark or octave= moves its notes by
    var semitones = 0;     // and its transpose=
    var inBody = false;
    var bodyLine = null;   // the K: line the body starts after
    var firstVoice = null;
    var voice = null;      // set by the body's V: lines only
    // Each voice's own key, length and meter: a voice starts from the header's and keeps what its own
    // fields set, so that another voice's fields never reach the one being read.
    var headerFields = null;
    var voiceFields = {};
    var declared = {};     // voice -> the moves its header V: line names
    var skipped = null;    // the line of the first note of another voice, which is not read
    var graces = null;     // the line of the first grace notes, which are not played
    var elements = [];   // written order; played out below
    var partOrder = null;  // the header's P: field, spelled out
    var parts = {};        // part letter -> the index of its first element
    var barAccidentals = {};
    var tiedOver = {};   // slot -> the accidental a note tied over the last barline carries on
    var overlays = false;  // inside "(& … &)"
    var last = null;     // the last note, chord or rest: broken rhythm reaches back to it
    var nextFactor = 1;  // broken rhythm's share for the next one
    var tuplet = null;   // { left, factor }

    function unitLength() { return unit !== null ? unit : defaultUnit(meterSeen); }

    function field(letter, value) {
      if (letter === 'T' && !inBody && tune.title === '') tune.title = value.trim();
      else if (letter === 'M') { var m = parseMeter(value); if (m) { meterSeen = m; if (!inBody) tune.meter = m; } }
      else if (letter === 'L') { var f = fraction(value); if (f) unit = f; }
      else if (letter === 'Q') { if (tempoText === null) tempoText = { text: value, unit: unitLength() }; }
      else if (letter === 'K') { key = parseKey(value); move(moves(fieldWords(value))); if (active()) barAccidentals = {}; }
      else if (letter === 'P') {
        if (!inBody) { partsLine = lineNo; partOrder = spellParts(value, lineNo); }
        else {
          // A part starts for every voice, wherever its line stands among the voices' music.
          var label = (/[A-Za-z]/.exec(value) || [''])[0].toUpperCase();
          if (label && !(label in parts)) parts[label] = elements.length;
          elements.push({ kind: 'part', label: label });
        }
      }
      else if (letter === 'V') {
        // The header only declares voices: the music before the body's first V: line is the first
        // voice's, whichever the header declared last.
        var named = fieldWords(value);
        var id = named.length ? named[0] : '';
        if (firstVoice === null) firstVoice = id;
        if (inBody) { enterVoice(id); move(moves(named.slice(1))); }
        else declared[id] = moves(named.slice(1));
      }
    }

    function move(by) {
      if ('octave' in by) octaves = by.octave;
      if ('transpose' in by) semitones = by.transpose;
    }

    // The music before the body's first V: line is the first voice's, and so are the fields there.
    function enterVoice(id) {
      voiceFields[voice === null ? firstVoice : voice] = { key: key, unit: unit, meter: meterSeen, octaves: octaves,
                                                           semitones: semitones };
      var own = voiceFields[id] || headerFields;
      key = own.key;
      unit = own.unit;
      meterSeen = own.meter;
      octaves = own.octaves;
      semitones = own.semitones;
      if (!(id in voiceFields) && id in declared) move(declared[id]);
      voice = id;
    }

    function active() { return firstVoice === null || voice === null || voice === firstVoice; }

    function applyFactor(el) {
      var f = nextFactor;
      nextFactor = 1;
      if (tuplet) { f *= tuplet.factor; if (--tuplet.left <= 0) tuplet = null; }
      if (f !== 1) el.scale(f);
    }

    function readLength(s, i) {
      var from = i;
      var num = '';
      while (i < s.length && /\d/.test(s[i])) num += s[i++];
      var value = num ? Number(num) : 1;
      while (i < s.length && s[i] === '/') {
        i++;
        var den = '';
        while (i < s.length && /\d/.test(s[i])) den += s[i++];
        value /= den ? Number(den) : 2;
      }
      // "/0", or more digits than a number holds, is no length a note can have.
      if (!isFinite(value) || isNaN(value))
        throw tuneError('ABC 音长“' + s.slice(from, i) + '”无法读取', 'The ABC length "' + s.slice(from, i) + '" cannot be read',
                        lineNo);
      return { value: value, next: i };
    }

    function readPitch(s, i) {
      var acc = null;
      var m = /^(\^\^|\^|__|_|=)/.exec(s.slice(i, i + 2));
      if (m) { acc = m[1]; i += m[1].length; }
      var c = s[i];
      if (!c || !/[A-Ga-g]/.test(c)) return null;
      i++;
      var octave = c === c.toLowerCase() ? 5 : 4;
      while (s[i] === "'" || s[i] === ',') { octave += s[i] === "'" ? 1 : -1; i++; }
      var letter = c.toUpperCase();
      var slot = letter + octave;
      var shift;
      if (acc !== null) {
        shift = { '^^': 2, '^': 1, '__': -2, '_': -1, '=': 0 }[acc];
        barAccidentals[slot] = shift;
      } else if (slot in tiedOver) {
        shift = tiedOver[slot];
      } else if (slot in barAccidentals) {
        shift = barAccidentals[slot];
      } else {
        shift = key[letter];
      }
      return { pitch: (octave + 1 + octaves) * 12 + letterSteps[letter] + shift + semitones, slot: slot, shift: shift, next: i };
    }

    function noteElement(pitches, length, tie) {
      var el = { kind: 'notes', pitches: pitches, length: length, tie: tie,
                 scale: function (f) { el.length *= f; for (var k = 0; k < el.pitches.length; k++) el.pitches[k].length *= f; } };
      return el;
    }

    // "1", "2", "1,3" or "1-3" at i: the passes an ending is played on.
    function ending(s, i) {
      var m = /^[1-9](?:[-,][1-9])*/.exec(s.slice(i));
      var passes = [];
      m[0].split(',').forEach(function (part) {
        var r = part.split('-').map(Number);
        for (var p = r[0]; p <= (r[1] || r[0]); p++) passes.push(p);
      });
      if (active()) elements.push({ kind: 'ending', passes: passes });
      return i + m[0].length;
    }

    function body(s) {
      var i = 0;
      while (i < s.length) {
        var c = s[i];
        if (c === '%') break;
        if (c === '\\' ) { i++; continue; }
        if (c === '"') {
          var close = s.indexOf('"', i + 1);
          if (close < 0) close = s.length;
          var symbol = s.slice(i + 1, close);
          if (symbol && '^_<>@'.indexOf(symbol[0]) < 0 && active()) elements.push({ kind: 'chord', text: symbol });
          i = close + 1;
          continue;
        }
        if (c === '!' || (c === '+' && s.indexOf('+', i + 1) > i)) {
          var end = s.indexOf(c, i + 1);
          i = end < 0 ? s.length : end + 1;
          continue;
        }
        if (c === '{') {
          var g = s.indexOf('}', i + 1);
          if (graces === null && active() && /[A-Ga-g]/.test(s.slice(i + 1, g < 0 ? s.length : g))) graces = lineNo;
          i = g < 0 ? s.length : g + 1;
          continue;
        }
        if (c === '[' && /^[A-Za-z]:/.test(s.slice(i + 1, i + 3))) {
          var fe = s.indexOf(']', i + 1);
          if (fe < 0) fe = s.length;
          field(s[i + 1], s.slice(i + 3, fe));
          i = fe + 1;
          continue;
        }
        if (!active()) {
          if (skipped === null && /[A-Ga-g]/.test(c)) skipped = lineNo;
          i++;
          continue;
        }
        if (c === '[' && /[1-9]/.test(s[i + 1] || '')) {
          i = ending(s, i + 1);
          continue;
        }
        if (c === '|' || c === ':' || (c === '[' && s[i + 1] === '|')) {
          var bar = /^(:*)(\[\||\|\]|\|\||\|)?(:*)/.exec(s.slice(i));
          var before = bar[1].length > 0, after = bar[3].length > 0;
          if (!bar[2]) {
            // Only "::" stands without a bar stroke.
            if (bar[1].length < 2) { i += Math.max(1, bar[0].length); continue; }
            after = true;
          }
          i += bar[0].length;
          barAccidentals = {};
          // A note tied over the barline keeps its accidental in the note it ties to.
          tiedOver = {};
          if (last && last.kind === 'notes')
            for (var tp = 0; tp < last.pitches.length; tp++)
              if (last.tie || last.pitches[tp].tie) tiedOver[last.pitches[tp].slot] = last.pitches[tp].shift;
          elements.push({ kind: before ? 'repeatEnd' : 'bar' });
          if (after) elements.push({ kind: 'repeatStart' });
          if (/[1-9]/.test(s[i] || '')) i = ending(s, i);
          continue;
        }
        if (c === '(' && /\d/.test(s[i + 1] || '')) {
          var t = /^\((\d+)(?::(\d*))?(?::(\d*))?/.exec(s.slice(i));
          var p = Number(t[1]);
          if (!(p >= 1 && isFinite(p)))
            throw tuneError('ABC 连音“' + t[0] + '”无法读取', 'The ABC tuplet "' + t[0] + '" cannot be read', lineNo);
          var compound = meterSeen ? meterSeen.n % 3 === 0 && meterSeen.n > 3 : false;
          var q = t[2] ? Number(t[2]) : ({ 2: 3, 3: 2, 4: 3, 6: 2, 8: 3 })[p] || (compound ? 3 : 2);
          var r = t[3] ? Number(t[3]) : p;
          tuplet = { left: r, factor: q / p };
          i += t[0].length;
          continue;
        }
        if (c === '>' || c === '<') {
          var n = 1;
          while (s[i + n] === c) n++;
          var share = Math.pow(0.5, n);
          var longer = 2 - share, shorter = share;
          if (last) last.scale(c === '>' ? longer : shorter);
          nextFactor = c === '>' ? shorter : longer;
          i += n;
          continue;
        }
        if (c === '-') { if (last && last.kind === 'notes') last.tie = true; i++; continue; }
        if (c === '(' && s[i + 1] === '&') { elements.push({ kind: 'overlays' }); overlays = true; last = null; i += 2; continue; }
        if (c === '&' && s[i + 1] === ')') {
          if (overlays) elements.push({ kind: 'overlaysEnd' });
          overlays = false;
          last = null;
          i += 2;
          continue;
        }
        if (c === '&') { elements.push({ kind: overlays ? 'overlayVoice' : 'overlay' }); last = null; i++; continue; }
        if (c === 'z' || c === 'x') {
          var rl = readLength(s, i + 1);
          var rest = { kind: 'rest', length: rl.value * unitLength() * 4, scale: function (f) { rest.length *= f; } };
          tiedOver = {};
          applyFactor(rest);
          elements.push(rest);
          last = rest;
          i = rl.next;
          continue;
        }
        if (c === 'Z' || c === 'X') {
          var bars = readLength(s, i + 1);
          var m2 = meterSeen || tune.meter;
          elements.push({ kind: 'rest', length: Math.round(bars.value) * m2.n * 4 / m2.d });
          last = null;
          i = bars.next;
          continue;
        }
        if (c === '[') {
          var j = i + 1;
          var pitches = [];
          while (j < s.length && s[j] !== ']') {
            var pc = readPitch(s, j);
            if (!pc) { j++; continue; }
            var pl = readLength(s, pc.next);
            var tied = s[pl.next] === '-';
            pitches.push({ pitch: pc.pitch, slot: pc.slot, shift: pc.shift, length: pl.value * unitLength() * 4, tie: tied });
            j = tied ? pl.next + 1 : pl.next;
          }
          var cl = readLength(s, j + 1);
          tiedOver = {};
          for (var k = 0; k < pitches.length; k++) pitches[k].length *= cl.value;
          if (pitches.length) {
            var chord = noteElement(pitches, pitches[0].length, false);
            applyFactor(chord);
            elements.push(chord);
            last = chord;
          }
          i = cl.next;
          continue;
        }
        var np = readPitch(s, i);
        if (np) {
          var nl = readLength(s, np.next);
          tiedOver = {};
          var single = noteElement([{ pitch: np.pitch, slot: np.slot, shift: np.shift, length: nl.value * unitLength() * 4, tie: false }],
                                   nl.value * unitLength() * 4, false);
          applyFactor(single);
          elements.push(single);
          last = single;
          i = nl.next;
          continue;
        }
        i++;
      }
    }

    function readLine(line) {
      if (/^%/.test(line)) return;
      // Every field line is a field, never music: those the reader does not use, lyrics among them and
      // the "+:" that continues a field, are passed over.
      var f = /^([A-Za-z+]):(.*)$/.exec(line);
      if (f) {
        if (f[1] === 'w' || f[1] === 'W' || f[1] === '+') return;
        field(f[1], f[2]);
        if (f[1] === 'K' && !inBody) {
          inBody = true;
          bodyLine = lineNo;
          headerFields = { key: key, unit: unit, meter: meterSeen, octaves: octaves, semitones: semitones };
          if (firstVoice !== null && firstVoice in declared) move(declared[firstVoice]);
        }
        return;
      }
      if (inBody) body(line);
    }

    for (var li = 0; li < lines.length; li++) {
      lineNo = found.first + li + 1;
      var written = elements.length;
      try {
        readLine(lines[li]);
      } catch (err) {
        if (err && typeof err === 'object' && typeof err.abcLine !== 'number') err.abcLine = lineNo;
        throw err;
      }
      for (var w = written; w < elements.length; w++) elements[w].line = lineNo;
    }

    if (tempoText !== null) tune.tempo = parseTempo(tempoText.text, tempoText.unit);
    var firstWritten = null;  // the first notes the first voice writes, played or not
    for (var fw = 0; fw < elements.length && firstWritten === null; fw++) if (elements[fw].kind === 'notes') firstWritten = elements[fw];

    // The parts in the header's order, each from its P: line to the next one. A short order can name a
    // part thousands of times, so what it would lay out is counted, in elements and in notes, before any
    // of it is.
    if (partOrder !== null && Object.keys(parts).length > 0) {
      var bounds = [];
      for (var pe = 0; pe < elements.length; pe++) if (elements[pe].kind === 'part') bounds.push(pe);
      var spans = [[0, bounds[0]]];  // what comes before the first part plays first
      for (var po = 0; po < partOrder.length; po++) {
        if (!(partOrder[po] in parts)) continue;
        var from = parts[partOrder[po]];
        var to = elements.length;
        for (var pb = 0; pb < bounds.length; pb++) if (bounds[pb] > from) { to = bounds[pb]; break; }
        spans.push([from, to]);
      }
      var soundingBefore = [0];  // soundingBefore[k]: the notes of the elements before k
      for (var se = 0; se < elements.length; se++)
        soundingBefore.push(soundingBefore[se] + (elements[se].kind === 'notes' ? elements[se].pitches.length : 0));
      var laid = 0, sounding = 0;
      for (var sp = 0; sp < spans.length; sp++) {
        laid += spans[sp][1] - spans[sp][0];
        sounding += soundingBefore[spans[sp][1]] - soundingBefore[spans[sp][0]];
        if (laid > maxPlayed || sounding > maxSounding) throw tuneError('ABC 段落没有尽头', 'ABC parts do not end', partsLine);
      }
      var ordered = [];
      for (sp = 0; sp < spans.length; sp++)
        for (var sk = spans[sp][0]; sk < spans[sp][1]; sk++) ordered.push(elements[sk]);
      elements = ordered;
    } else {
      // Without the header's order, a part is only a label: it cuts no repeat and no ending.
      elements = elements.filter(function (x) { return x.kind !== 'part'; });
    }

    // The passes a repeat that ends at `e` plays: two, or as many as its endings name. Its endings are
    // those from its start to the repeat end, and after it up to the repeat end that follows no ending.
    function passesOf(from, e) {
      var most = 2;
      var k;
      for (k = from; k < e; k++) if (elements[k].kind === 'ending') most = Math.max(most, Math.max.apply(null, elements[k].passes));
      var named = false;
      for (k = e + 1; k < elements.length; k++) {
        var x = elements[k];
        if (x.kind === 'repeatStart' || x.kind === 'part') break;
        if (x.kind === 'ending') { named = true; most = Math.max(most, Math.max.apply(null, x.passes)); }
        if (x.kind === 'repeatEnd') { if (!named) break; named = false; }
      }
      return most;
    }

    // Play out repeats and endings: a :| goes back once to the last |: (or the start, or the last
    // :|), endings are taken on the pass they name.
    var time = 0;
    var start = 0, pass = 1, skipping = false, steps = 0;
    var reached = -1;  // the furthest element played: only what a repeat plays again is counted
    var held = {};  // pitch -> the note a tie carries on
    var barStart = 0, barEnd = 0;  // the bar in progress, for its overlays
    var spanStart = null, spanEnd = 0;  // the "(&" in progress and the furthest its voices reach
    function barLine() {
      time = Math.max(time, barEnd);
      barStart = barEnd = time;
    }
    for (var e = 0; e < elements.length; e++) {
      var el = elements[e];
      if (e > reached) reached = e;
      else if (++steps > maxPlayed) throw tuneError('ABC 反复没有尽头', 'ABC repeats do not end', el.line);
      if (el.kind === 'part') { barLine(); skipping = false; start = e + 1; pass = 1; continue; }
      if (el.kind === 'ending') { barLine(); skipping = el.passes.indexOf(pass) < 0; continue; }
      if (skipping) {
        if (el.kind === 'repeatStart') { skipping = false; start = e + 1; pass = 1; }
        continue;
      }
      if (el.kind === 'repeatStart') { barLine(); start = e + 1; pass = 1; continue; }
      if (el.kind === 'repeatEnd') {
        barLine();
        if (pass < passesOf(start, e)) { pass++; e = start - 1; continue; }
        pass = 1;
        start = e + 1;
        continue;
      }
      if (el.kind === 'bar') { barLine(); continue; }
      if (el.kind === 'overlays') { spanStart = time; spanEnd = time; continue; }
      if (el.kind === 'overlayVoice' || el.kind === 'overlaysEnd') {
        if (spanStart === null) continue;
        spanEnd = Math.max(spanEnd, time, barEnd);
        held = {};
        if (el.kind === 'overlaysEnd') { time = spanEnd; spanStart = null; } else time = spanStart;
        barStart = barEnd = time;
        continue;
      }
      if (el.kind === 'overlay') { barEnd = Math.max(barEnd, time); time = barStart; held = {}; continue; }
      if (el.kind === 'chord') { tune.chords.push({ beat: time, text: el.text }); continue; }
      if (el.kind === 'rest') { time += el.length; held = {}; continue; }
      var nextHeld = {};
      for (var pi = 0; pi < el.pitches.length; pi++) {
        var pitch = el.pitches[pi];
        var carried = held[pitch.pitch];
        var note;
        if (carried && Math.abs(carried.start + carried.duration - time) < 1e-9) {
          carried.duration += pitch.length;
          note = carried;
        } else {
          note = { pitch: pitch.pitch, start: time, duration: pitch.length };
          Object.defineProperty(note, 'line', { value: el.line });
          tune.notes.push(note);
        }
        if (pitch.tie || el.tie) nextHeld[pitch.pitch] = note;
      }
      held = nextHeld;
      time += el.length;
    }
    barLine();
    // A tune that holds notes but plays none would open as nothing: it is refused, with the reason.
    if (tune.notes.length === 0 && firstWritten !== null)
      throw tuneError('ABC 曲调的段落次序与结尾没有演奏任何音符', 'The ABC tune\'s part order and endings play none of its notes',
                      firstWritten.line);
    if (tune.notes.length === 0 && skipped !== null)
      throw tuneError('ABC 曲调的第一声部没有音符', 'The first voice of the ABC tune has no notes', skipped);
    if (tune.notes.length === 0 && graces !== null)
      throw tuneError('ABC 曲调只有装饰音，没有可演奏的音符', 'The ABC tune holds only grace notes, which are not played',
                      graces);
    if (tune.notes.length === 0) {
      // Bytes that are no UTF-8 come as U+FFFD, and UTF-16 text as NULs between its letters.
      var unread = /[\uFFFD\u0000]/.exec(String(text));
      if (unread)
        throw tuneError('ABC 文件不是 UTF-8 文本', 'The ABC file is not UTF-8 text',
                        String(text).slice(0, unread.index).split(/\r\n|\n|\r/).length);
      if (!inBody) throw tuneError('ABC 文本没有 K: 行，不含曲调', 'The ABC text has no K: line, so it holds no tune', found.first + 1);
      throw tuneError('ABC 曲调没有音符', 'The ABC tune holds no notes', bodyLine);
    }
    return tune;
  }

  // "ABAB", "A2B", "(AB)2C", "A.B.A": the part letters in playing order.
  function spellParts(text, line) {
    var t = text.replace(/%.*$/, '').replace(/"[^"]*"/g, '');
    var i = 0, depth = 0;
    function group() {
      var out = [];
      while (i < t.length && !(depth > 0 && t[i] === ')')) {
        var c = t[i++];
        var piece;
        if (c === '(') {
          // Brackets nested beyond any order a tune could play are an order without end.
          if (++depth > maxPartNesting) throw tuneError('ABC 段落没有尽头', 'ABC parts do not end', line);
          piece = group();
          depth--;
          i++;
        }
        else if (/[A-Za-z]/.test(c)) piece = [c.toUpperCase()];
        else continue;
        var count = '';
        while (i < t.length && /\d/.test(t[i])) count += t[i++];
        var n = count ? Math.min(Number(count), 64) : 1;
        for (var k = 0; k < n; k++) {
          if (out.length + piece.length > 4096) throw tuneError('ABC 段落没有尽头', 'ABC parts do not end', line);
          out = out.concat(piece);
        }
      }
      return out;
    }
    return group();
  }

  return { midi: midi, name: name, abc: abc };
})();
