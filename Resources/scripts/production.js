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
// `words` (the refusals' words in the interface language), and, for production scripts, `presets`
// (guitar rigs) and `rooms` (hall settings).
var studio = (function () {
  'use strict';

  var channels = ['volume', 'pan', 'sendA', 'sendB', 'expression', 'pitch', 'sustain'];
  var shapes = ['linear', 'smooth', 'hold'];
  // The pattern bridge (whose pattern language speaks English) and the benches load this library
  // without `words`: its refusals are then English.
  var say = typeof words === 'object' && words !== null ? words
                                                         : { refusal: function (zh, en) { return new Error(en); } };

  // `what` names the thing in both languages: [zh, en].
  function index(i, length, what) {
    if (typeof i !== 'number' || !Number.isInteger(i) || i < 0 || i >= length)
      throw say.refusal(what[0] + ' ' + String(i) + ' 不存在；共有 ' + length + ' 个',
                        what[1] + ' ' + String(i) + ' does not exist; there are ' + length);
    return i;
  }

  function part(i) { return score.parts[index(i, score.parts.length, ['音轨', 'Track'])]; }

  function at(bar) {
    index(bar, score.bars.length + 1, ['小节', 'Bar']);
    var beat = 0;
    for (var b = 0; b < bar; b++) {
      var d = score.bars[b].d;
      beat += score.bars[b].n * 4 / (d < 1 ? 1 : d);
    }
    return beat;
  }

  function curve(track, name, points, shape) {
    var p = part(track);
    if (channels.indexOf(name) < 0) throw say.refusal('未知的曲线：' + String(name), 'Unknown curve: ' + String(name));
    var s = shape === undefined ? 'linear' : shape;
    if (shapes.indexOf(s) < 0)
      throw say.refusal('未知的曲线形状：' + String(shape), 'Unknown curve shape: ' + String(shape));
    if (!Array.isArray(points))
      throw say.refusal('studio.curve 需要一个 [拍, 值] 点的列表', 'studio.curve needs a list of [beat, value] points');
    var knots = points.map(function (point, i) {
      if (!Array.isArray(point) || typeof point[0] !== 'number' || typeof point[1] !== 'number' ||
          !isFinite(point[0]) || !isFinite(point[1]))
        throw say.refusal('studio.curve 的第 ' + i + ' 个点必须是 [拍, 值]', 'Point ' + i + ' of studio.curve must be [beat, value]');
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
