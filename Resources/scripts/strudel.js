// strudel: the pattern language's entry points. This build ships no pattern engine, so the object is
// empty; production scripts load it all the same.
var strudel3 = {};
