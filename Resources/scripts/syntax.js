// syntax: `runScore(text)`, which runs a script as global code.
//
// The whole text is compiled before any of it runs, so a syntax error is reported, with its line, and
// nothing has happened yet. It then runs as top-level code: `const` and `let` declarations, function declarations
// and assignments such as `song = ...` or `score.parts.push(...)` work as they would in a file, and
// errors carry the script's own line numbers.
//
// The target is whatever the entry loaded before this file: `song` after "score", `score` after
// "production".
var runScore = (function () {
  'use strict';

  function compiles(text) {
    try {
      new Function(text);
      return null;
    } catch (error) {
      return error;
    }
  }

  // The engine gives a syntax error the line of the call that compiled the text; the script's own line
  // is the first whose lines up to it fail the same way.
  function syntaxLine(lines, message) {
    var low = 1, high = lines.length;
    while (low < high) {
      var mid = Math.floor((low + high) / 2);
      var error = compiles(lines.slice(0, mid).join('\n'));
      if (error && String(error) === message) high = mid;
      else low = mid + 1;
    }
    return low;
  }

  return function (text) {
    var source = String(text);
    var error = compiles(source);
    if (error) {
      if (!(error instanceof SyntaxError)) throw error;
      var line = syntaxLine(source.split('\n'), String(error));
      var reported = new SyntaxError(error.message);
      Object.defineProperty(reported, 'line', { value: line, writable: true, configurable: true });
      throw reported;
    }
    return (0, eval)(source);
  };
})();
