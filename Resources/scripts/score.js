// score: `band`, the vocabulary of score scripts, over the stage song `song`.
//
// The stage counts time in sixteenth steps; a bar has 16 of them. Tracks: 0 piano, 1 guitar, 2 bass,
// 3 drums, 4 voice, and the extra instruments of `catalog` from 5 on.
//
//   band.bars(n)                 the song gets n bars (1 to 128); chord texts of bars that stay are kept
//   band.title(text)             the song's title
//   band.tempo(bpm)              a whole number of beats per minute, 50 to 210
//   band.rig(i)                  the guitar rig of preset i (see `presets`)
//   band.piano(voice)            the piano voice: 'concert', 'bright', 'studio', 'upright', 'felt',
//                                'honky', 'tines', 'fm', 'harpsichord' or 'clav'
//   band.note(track, pitch, start, steps, velocity)
//                                one note; pitch is a MIDI number or a name such as 'F#3'
//                                (see notation.midi); start and steps count sixteenths; velocity 1-127.
//                                A note on an extra instrument switches its track on.
//   band.chord(track, pitches, start, steps, velocity)
//                                one note per pitch of the list
//   band.abc(text, tracks, startBar)
//                                the first tune of an ABC text from bar startBar (1 is the first bar):
//                                its notes go onto the first track of `tracks`, folded by octaves into
//                                the instrument's range; its tempo (Q:) and chord symbols go into the song.
//                                A tune of more notes than the song has room for is refused.
//
// Globals: `song` (the stage song), `catalog` (instruments: id, zh, en, low, high, family, modeled),
// `presets` (guitar rigs), `rooms` (hall settings), `uuid()`, `notation` and `words`, which words the
// refusals in the interface language.
//
// A call of `band` or `notation` that is refused throws an error whose line is the line of the script that
// made the call, not one of these libraries.
var band = (function () {
  'use strict';

  var stepsPerBar = 16;
  var maxBars = 128;
  var maxNotes = 16384;  // what the stage song holds
  var abcVelocity = 90;
  var mixerVolume = 0.86;
  var pianoVoices = ['concert', 'bright', 'studio', 'upright', 'felt', 'honky', 'tines', 'fm', 'harpsichord', 'clav'];
  var errorTypes = [Error, RangeError, TypeError, SyntaxError, ReferenceError, EvalError, URIError];
  var notes = notation;  // as it loaded, for the calls made here
  var say = words;

  // An error made by a native constructor takes the line of the nearest caller that has one. Strict code
  // calls in tail position without keeping its own frame, so when a public function hands over with
  // `return refuse(e)`, and `refuse` and the callback below do the same, nothing of this library stands
  // between the script's calling line and the new error; the reduction's second step throws it.
  function refuse(cause) {
    var Type = errorTypes.indexOf(cause.constructor) >= 0 ? cause.constructor : Error;
    return [0, 1].reduce(function (made, unused, step) {
      if (step === 0) return Type(cause.message);
      if (cause.name === '') made.name = '';
      if (typeof cause.abcLine === 'number') made.abcLine = cause.abcLine;
      throw made;
    }, undefined);
  }

  // `f` as the script calls it: its refusals name the script's line.
  function called(f) {
    return function () {
      var value, failure = null;
      try {
        value = f.apply(null, arguments);
      } catch (error) {
        if (error === null || typeof error !== 'object' || typeof error.message !== 'string') throw error;
        failure = error;
      }
      if (failure !== null) return refuse(failure);
      return value;
    };
  }

  // `what` names the value in both languages: [zh, en].
  function whole(value, what, low, high) {
    if (typeof value !== 'number' || !Number.isInteger(value) || value < low || value > high)
      throw say.refusal(what[0] + '必须是 ' + low + ' 到 ' + high + ' 的整数，不是 ' + String(value),
                        what[1] + ' must be a whole number from ' + low + ' to ' + high + ', not ' + String(value));
    return value;
  }

  function bars(n) {
    whole(n, ['band.bars ', 'band.bars'], 1, maxBars);
    var chords = song.chords.slice(0, n);
    while (chords.length < n) chords.push('');
    song.chords = chords;
    var steps = n * stepsPerBar;
    song.events = song.events.filter(function (e) { return e.s < steps; });
    song.events.forEach(function (e) { if (e.s + e.d > steps) e.d = steps - e.s; });
    song.scenes = song.scenes.filter(function (s) { return s.step < steps; });
    song.halls = song.halls.filter(function (h) { return h.bar < n; });
    var markers = [], sections = [];
    for (var i = 0; i < song.markers.length; i++) {
      if (song.markers[i] < n) { markers.push(song.markers[i]); sections.push(song.sections[i]); }
    }
    if (!markers.length) { markers = [0]; sections = [song.sections[0] || 'Intro']; }
    song.markers = markers;
    song.sections = sections;
    song.hi = Math.min(song.hi, n - 1);
    song.lo = Math.min(song.lo, song.hi);
  }

  function title(text) { song.title = String(text); }

  function tempo(bpm) { song.bpm = whole(bpm, ['band.tempo ', 'band.tempo'], 50, 210); }

  function rig(i) {
    whole(i, ['band.rig ', 'band.rig'], 0, presets.length - 1);
    song.rig = JSON.parse(JSON.stringify(presets[i]));
  }

  function piano(voice) {
    if (pianoVoices.indexOf(voice) < 0)
      throw say.refusal('未知的钢琴音色：' + String(voice), 'Unknown piano voice: ' + String(voice));
    song.piano = voice;
  }

  // Switches an extra instrument's track on, as the stage does when one is added.
  function useTrack(track) {
    whole(track, ['音轨', 'The track'], 0, catalog.length - 1);
    if (track < 5 || song.extraTracks.indexOf(track) >= 0) return;
    if (song.extraTracks.length === 0) {
      while (song.volume.length < catalog.length) song.volume.push(mixerVolume);
      while (song.mute.length < catalog.length) song.mute.push(false);
      while (song.solo.length < catalog.length) song.solo.push(false);
    }
    song.extraTracks.push(track);
  }

  function note(track, pitch, start, steps, velocity) {
    useTrack(track);
    var n = notes.midi(pitch);
    whole(n, ['音高', 'The pitch'], 0, 127);
    var instrument = catalog[track];
    if (n < instrument.low || n > instrument.high) {
      var named = typeof pitch === 'string';
      throw say.said('band.note：音高 ' + (named ? pitch + '（' + n + '）' : n + ' ') + '超出音轨 ' + track + '（' +
                   instrument.zh + '）的 ' + instrument.low + ' 到 ' + instrument.high,
                 'band.note: pitch ' + (named ? pitch + ' (' + n + ')' : n) + ' outside ' + instrument.low + ' to ' +
                   instrument.high + ' for track ' + track + ' (' + instrument.en + ')');
    }
    whole(start, ['起始步位', 'The start step'], 0, maxBars * stepsPerBar - 1);
    whole(steps, ['长度（步数）', 'The length in steps'], 1, maxBars * stepsPerBar);
    whole(velocity, ['力度', 'The velocity'], 1, 127);
    var event = { id: uuid(), t: track, n: n, s: start, d: steps, v: velocity, lag: 0 };
    song.events.push(event);
    return event;
  }

  function chord(track, pitches, start, steps, velocity) {
    if (!Array.isArray(pitches)) throw say.refusal('band.chord 需要一个音高列表', 'band.chord needs a list of pitches');
    return pitches.map(function (p) { return note(track, p, start, steps, velocity); });
  }

  function abc(text, tracks, startBar) {
    if (!Array.isArray(tracks) || tracks.length === 0)
      throw say.refusal('band.abc 需要一个音轨列表', 'band.abc needs a list of tracks');
    whole(startBar, ['起始小节', 'The start bar'], 1, maxBars);
    var track = tracks[0];
    useTrack(track);
    var tune = notes.abc(text);
    var room = maxNotes - song.events.length;
    if (tune.notes.length > room) {
      var crowded = say.refusal('ABC 曲调有 ' + tune.notes.length + ' 个音符，舞台最多容纳 ' + maxNotes + ' 个',
                                'The ABC tune holds ' + tune.notes.length + ' notes; the stage holds ' + maxNotes);
      var first = tune.notes[Math.max(0, room)];
      if (typeof first.line === 'number') crowded.abcLine = first.line;
      throw crowded;
    }
    var offset = (startBar - 1) * stepsPerBar;
    var low = catalog[track].low, high = catalog[track].high;
    var end = offset;
    var overflow = null;  // the first note past the stage's last bar
    var placed = tune.notes.map(function (n) {
      var s = offset + Math.round(n.start * 4);
      var d = Math.max(1, Math.round((n.start + n.duration) * 4) + offset - s);
      var pitch = n.pitch;
      while (pitch < low && pitch + 12 <= 127) pitch += 12;
      while (pitch > high && pitch - 12 >= 0) pitch -= 12;
      end = Math.max(end, s + d);
      if (overflow === null && s + d > maxBars * stepsPerBar) overflow = n;
      return { t: track, n: pitch, s: s, d: d };
    });
    var needed = Math.max(1, Math.ceil(end / stepsPerBar));
    if (needed > maxBars) {
      var error = say.refusal('ABC 曲调需要 ' + needed + ' 小节，舞台最多容纳 ' + maxBars + ' 小节',
                              'The ABC tune needs ' + needed + ' bars; the stage holds ' + maxBars);
      if (overflow && typeof overflow.line === 'number') error.abcLine = overflow.line;
      throw error;
    }
    if (needed > song.chords.length) bars(needed);
    placed.forEach(function (p) {
      song.events.push({ id: uuid(), t: p.t, n: p.n, s: p.s, d: p.d, v: abcVelocity, lag: 0 });
    });
    if (tune.tempo !== null) song.bpm = Math.min(210, Math.max(50, Math.round(tune.tempo)));
    var written = {};
    tune.chords.forEach(function (c) {
      var bar = startBar - 1 + Math.floor(c.beat / 4 + 1e-9);
      if (bar >= song.chords.length) return;
      if (!written[bar]) { song.chords[bar] = c.text; written[bar] = true; }
      else song.chords[bar] += ' ' + c.text;
    });
    return placed.length;
  }

  // The script's own calls into notation name its lines too.
  notation = { midi: called(notes.midi), name: called(notes.name), abc: called(notes.abc) };

  return {
    bars: called(bars), title: called(title), tempo: called(tempo), rig: called(rig), piano: called(piano),
    note: called(note), chord: called(chord), abc: called(abc)
  };
})();
