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
  var base64 = /^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/;

  function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function fail(path, what) { throw new Error(path + ' ' + what); }
  function wholeNumber(v) { return typeof v === 'number' && Number.isInteger(v); }

  function checkSong(s) {
    if (!isObject(s)) return;
    if (!Array.isArray(s.events)) fail('song.events', 'must be an array');
    s.events.forEach(function (e, i) {
      var path = 'song.events[' + i + ']';
      if (!isObject(e)) fail(path, 'must be an object');
      ['t', 'n', 's', 'd', 'v'].forEach(function (k) {
        if (!wholeNumber(e[k])) fail(path + '.' + k, 'must be a whole number');
      });
    });
    if (!Array.isArray(s.chords)) fail('song.chords', 'must be an array');
    s.chords.forEach(function (c, i) { if (typeof c !== 'string') fail('song.chords[' + i + ']', 'must be a text'); });
  }

  function checkAudio(path, v) {
    if (typeof v !== 'string' || !base64.test(v)) fail(path, 'must be Base64 text');
  }

  function checkScore(s) {
    if (!isObject(s)) fail('score', 'must be an object');
    if (!Array.isArray(s.parts)) fail('score.parts', 'must be an array');
    if (s.impulses !== undefined) {
      if (!Array.isArray(s.impulses)) fail('score.impulses', 'must be an array');
      s.impulses.forEach(function (v, i) { checkAudio('score.impulses[' + i + ']', v); });
    }
    s.parts.forEach(function (p, i) {
      var path = 'score.parts[' + i + ']';
      if (!isObject(p)) fail(path, 'must be an object');
      if (p.sample !== undefined && p.sample !== null) checkAudio(path + '.sample', p.sample);
      ['zones', 'clips'].forEach(function (list) {
        if (p[list] === undefined) return;
        if (!Array.isArray(p[list])) fail(path + '.' + list, 'must be an array');
        p[list].forEach(function (item, j) {
          var at = path + '.' + list + '[' + j + ']';
          if (!isObject(item)) fail(at, 'must be an object');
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
