// guard: after a script has run, checks the shape of what it leaves behind and names the first path
// that is wrong, so that a mistake is reported in the script's terms rather than as a failed decode.
//
//   after a score script:       song.events must be an array of notes with whole-number
//                               t, n, s, d and v; song.chords must be an array of texts.
//   after a production script:  score.parts must be an array of objects; every audio field
//                               (score.impulses[i], score.parts[i].sample, .zones[j].audio,
//                               .clips[j].audio) must be a Base64 text.
//
// A replaced `song` that is not an object is left to the reader, which reports it itself.
(function () {
  'use strict';
  var inner = runScore;
  var say = words;
  var base64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

  function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  // `what` is the rule in both languages: [zh, en].
  function fail(path, what) { throw say.refusal(path + ' ' + what[0], path + ' ' + what[1]); }
  var anArray = ['必须是数组', 'must be an array'];
  var anObject = ['必须是对象', 'must be an object'];
  function wholeNumber(v) { return typeof v === 'number' && Number.isInteger(v); }

  function checkSong(s) {
    if (!isObject(s)) return;
    if (!Array.isArray(s.events)) fail('song.events', anArray);
    s.events.forEach(function (e, i) {
      var path = 'song.events[' + i + ']';
      if (!isObject(e)) fail(path, anObject);
      ['t', 'n', 's', 'd', 'v'].forEach(function (k) {
        if (!wholeNumber(e[k])) fail(path + '.' + k, ['必须是整数', 'must be a whole number']);
      });
    });
    if (!Array.isArray(s.chords)) fail('song.chords', anArray);
    s.chords.forEach(function (c, i) {
      if (typeof c !== 'string') fail('song.chords[' + i + ']', ['必须是文本', 'must be a text']);
    });
  }

  function checkAudio(path, v) {
    if (typeof v !== 'string' || !base64.test(v)) fail(path, ['必须是 Base64 文本', 'must be Base64 text']);
  }

  function checkScore(s) {
    if (!isObject(s)) fail('score', anObject);
    if (!Array.isArray(s.parts)) fail('score.parts', anArray);
    if (s.impulses !== undefined) {
      if (!Array.isArray(s.impulses)) fail('score.impulses', anArray);
      s.impulses.forEach(function (v, i) { checkAudio('score.impulses[' + i + ']', v); });
    }
    s.parts.forEach(function (p, i) {
      var path = 'score.parts[' + i + ']';
      if (!isObject(p)) fail(path, anObject);
      if (p.sample !== undefined && p.sample !== null) checkAudio(path + '.sample', p.sample);
      ['zones', 'clips'].forEach(function (list) {
        if (p[list] === undefined) return;
        if (!Array.isArray(p[list])) fail(path + '.' + list, anArray);
        p[list].forEach(function (item, j) {
          var at = path + '.' + list + '[' + j + ']';
          if (!isObject(item)) fail(at, anObject);
          checkAudio(at + '.audio', item.audio);
        });
      });
    });
  }

  runScore = function (text) {
    var result = inner(text);
    if (typeof studio === 'object' && typeof score !== 'undefined') checkScore(score);
    else if (typeof song !== 'undefined') checkSong(song);
    return result;
  };
})();
