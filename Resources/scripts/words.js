// words: how the libraries word a refusal, in the interface language `interfaceLanguage` ("zh" or "en",
// English when absent), which the host sets before any library loads. Each library takes `words` as it
// loads, so a script that reuses the name changes nothing.
//
//   words.refusal(zh, en)   an Error to throw; in English it reads as every error does ("Error: " before
//                           the text), in Chinese the text is shown as it stands
//   words.said(zh, en)      an Error whose text is shown as it stands in either language
var words = (function () {
  'use strict';

  var english = typeof interfaceLanguage !== 'string' || interfaceLanguage !== 'zh';

  function plain(text) {
    var error = new Error(text);
    error.name = '';
    return error;
  }

  return {
    refusal: function (zh, en) { return english ? new Error(en) : plain(zh); },
    said: function (zh, en) { return plain(english ? en : zh); }
  };
})();
