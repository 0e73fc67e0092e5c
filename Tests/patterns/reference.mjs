// Queries pattern text with the upstream packages directly (no bundle, no JavaScriptCore) and prints one
// line per note: pitch, start beat and duration in beats, four beats a cycle from `start`.
// node reference.mjs <node_modules> <count> <start beat> <text>
import { register } from 'node:module';
import { pathToFileURL } from 'node:url';
const [modules, count, start, text] = process.argv.slice(2);
// Node resolves packages by their "main" field, where one dependency's main script lacks what its "module"
// script exports; resolve the packages the way a bundler does, so @strudel/core is loaded once.
const urls = {
  '@kabelsalat/web': pathToFileURL(modules + '/@kabelsalat/web/dist/index.mjs').href,
  '@strudel/core': pathToFileURL(modules + '/@strudel/core/index.mjs').href,
};
register('data:text/javascript,' + encodeURIComponent(
  'const urls = ' + JSON.stringify(urls) + ';' +
  'export async function resolve(s, c, next) { return urls[s] ? { url: urls[s], shortCircuit: true } : next(s, c); }'));
for (const name of ['log', 'warn', 'info', 'error', 'debug']) console[name] = () => {};
const core = await import('@strudel/core');
const mini = await import(pathToFileURL(modules + '/@strudel/mini/index.mjs'));
mini.miniAllStrings();
const kits = ['bd', 'sd', 'hh', 'mt', 'cr', 'oh', 'ht', 'lt', 'ride', 'rim', 'phh'];
const setcpm = () => {};
const pattern = new Function('note', 's', 'sound', 'stack', 'setcpm', 'text', 'return eval(text)')(
  core.note, core.s, core.sound, core.stack, setcpm, text);
const lines = [];
for (const hap of pattern.queryArc(0, Number(count))) {
  if (!hap.whole || !hap.hasOnset()) continue;
  const b = hap.whole.begin.valueOf();
  if (b < 0 || b >= Number(count)) continue;
  const v = hap.value;
  const pitch = v.s !== undefined && kits.includes(v.s) ? kits.indexOf(v.s)
    : typeof v.note === 'string' ? core.noteToMidi(v.note) : v.note === undefined ? 60 : v.note;
  const clip = v.clip === undefined ? 1 : v.clip;
  lines.push([pitch, Number(start) + b * 4, (hap.whole.end.valueOf() - b) * 4 * clip].join(' '));
}
lines.sort();
process.stdout.write(lines.join('\n') + '\n');
