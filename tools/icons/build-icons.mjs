// Writes one SVG per row of the symbol table from an installed @tabler/icons package.
// Usage: node build-icons.mjs <table.tsv> <@tabler/icons folder> <output folder>
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';

const [table, tabler, out] = process.argv.slice(2);
if (!table || !tabler || !out) {
  console.error('usage: build-icons.mjs <table.tsv> <tabler folder> <output folder>');
  process.exit(2);
}

const symbolName = /^[a-z0-9]+(\.[a-z0-9]+)*$/;
const layerName = /^(outline|filled)\/[a-z0-9-]+$/;

function load(layer) {
  const [name, transform] = layer.split('@');
  if (!layerName.test(name)) throw new Error(`bad icon name "${name}"`);
  const text = readFileSync(join(tabler, 'icons', `${name}.svg`), 'utf8');
  return { text, transform };
}

// The drawing inside the root <svg> element, with the root's paint attributes carried onto a group.
function body(svg, id, transform) {
  const open = svg.match(/<svg\b([^>]*)>/s);
  const inner = svg.slice(open.index + open[0].length, svg.lastIndexOf('</svg>'));
  const keep = ['fill', 'stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin'];
  const attrs = keep
    .map((k) => open[1].match(new RegExp(`\\s${k}="([^"]*)"`)))
    .map((m, i) => (m ? ` ${keep[i]}="${m[1]}"` : ''))
    .join('');
  const placed = transform ? ` transform="${transform}"` : '';
  return `<g id="${id}"${placed}${attrs}>${inner}</g>`;
}

mkdirSync(out, { recursive: true });
let count = 0;
for (const raw of readFileSync(table, 'utf8').split('\n')) {
  const line = raw.trimEnd();
  if (line === '' || line.startsWith('#')) continue;
  const [symbol, first, second] = line.split('\t');
  if (!symbolName.test(symbol) || !first) throw new Error(`bad table row "${line}"`);
  const primary = load(first);
  let svg;
  if (!second && !primary.transform) {
    svg = primary.text;
  } else {
    const layers = [];
    if (second) {
      const secondary = load(second);
      layers.push(body(secondary.text, 'secondary', secondary.transform));
    }
    layers.push(body(primary.text, 'primary', primary.transform));
    svg = `<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">${layers.join('')}</svg>\n`;
  }
  writeFileSync(join(out, `${symbol}.svg`), svg);
  count += 1;
}
console.log(`icons: ${count} symbols`);
