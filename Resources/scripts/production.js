// production: `studio`, the vocabulary of production scripts, over the project `score`.
//
// Time is counted in beats (quarter notes) from the start of the project; bars are `score.bars`, each
// with its meter n/d; tracks are `score.parts`, in order.
//
//   studio.part(i)                       track i (the object itself: change it in place)
//   studio.at(bar)                       the beat where bar `bar` starts (0 is the first bar;
//                                        score.bars.length is the end of the project)
//   studio.curve(track, name, points, shape)
//                                        the automation curve `name` of track `track` becomes the
//                                        points [[beat, value], ...] in their order, each with `shape`
//                                        ('linear', 'smooth' or 'hold'; 'linear' when left out).
//                                        Names: volume, pan, sendA, sendB, expression, pitch, sustain.
//   studio.uuid()                        a new identifier in upper case
//   studio.add(instrument, name)         appends a new track with default settings and returns it
//
// Audio is never in the project handed to a script: every audio field holds a token that stands for
// it. A token may be copied, moved or removed; new audio cannot be made.
//
// Globals: `score`, `catalog` (instruments: id, zh, en, low, high, family, modeled), `defaultPart`,
// and, for production scripts, `presets` (guitar rigs) and `rooms` (hall settings).
var studio = (function () {
  'use strict';

  var channels = ['volume', 'pan', 'sendA', 'sendB', 'expression', 'pitch', 'sustain'];
  var shapes = ['linear', 'smooth', 'hold'];

  function index(i, length, what) {
    if (typeof i !== 'number' || !Number.isInteger(i) || i < 0 || i >= length)
      throw new Error(what + ' ' + String(i) + ' does not exist; there are ' + length);
    return i;
  }

  function part(i) { return score.parts[index(i, score.parts.length, 'Track')]; }

  function at(bar) {
    index(bar, score.bars.length + 1, 'Bar');
    var beat = 0;
    for (var b = 0; b < bar; b++) {
      var d = score.bars[b].d;
      beat += score.bars[b].n * 4 / (d < 1 ? 1 : d);
    }
    return beat;
  }

  function curve(track, name, points, shape) {
    var p = part(track);
    if (channels.indexOf(name) < 0) throw new Error('Unknown curve: ' + String(name));
    var s = shape === undefined ? 'linear' : shape;
    if (shapes.indexOf(s) < 0) throw new Error('Unknown curve shape: ' + String(shape));
    if (!Array.isArray(points)) throw new Error('studio.curve needs a list of [beat, value] points');
    var knots = points.map(function (point, i) {
      if (!Array.isArray(point) || typeof point[0] !== 'number' || typeof point[1] !== 'number' ||
          !isFinite(point[0]) || !isFinite(point[1]))
        throw new Error('Point ' + i + ' of studio.curve must be [beat, value]');
      return { beat: point[0], value: point[1], shape: s };
    });
    if (!p.curves || typeof p.curves !== 'object') p.curves = {};
    p.curves[name] = knots;
    return knots;
  }

  function uuid() {
    var hex = '0123456789ABCDEF';
    var out = '';
    for (var i = 0; i < 36; i++) {
      if (i === 8 || i === 13 || i === 18 || i === 23) out += '-';
      else if (i === 14) out += '4';
      else if (i === 19) out += hex[8 + Math.floor(Math.random() * 4)];
      else out += hex[Math.floor(Math.random() * 16)];
    }
    return out;
  }

  function add(instrument, name) {
    var track = JSON.parse(JSON.stringify(defaultPart));
    track.id = uuid();
    if (instrument !== undefined) track.instrument = instrument;
    if (name !== undefined) track.name = String(name);
    score.parts.push(track);
    return track;
  }

  return { part: part, at: at, curve: curve, uuid: uuid, add: add };
})();
