#!/usr/bin/env python3
"""Packs the web build's site: the page, the service worker and the manifest from web/site,
the module (.js and .wasm), and the icons drawn by the desktop ringfall. Writes a brotli and a
gzip copy of every compressible file for the server, and prints the size of everything the
page downloads (raw, gzip, brotli), also kept as sizes.json beside the site folder."""
import argparse
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

ICON_SIZES = (192, 512)
# The stack catalogue's theme the icons are drawn in; the page and the manifest take its colour.
ICON_THEME = 'Ocean'
COMPRESSIBLE = {'.html', '.js', '.wasm', '.webmanifest', '.json', '.txt', '.css'}


def fail(message):
    sys.exit('pack_site: ' + message)


def theme_colour(source_root):
    """The page's colour: the bottom of the icon theme's background."""
    stacks = json.loads((source_root / 'content' / 'data' / 'stacks.json').read_text())
    for family in stacks.get('families', []):
        for theme in family.get('themes', []):
            if theme.get('name') == ICON_THEME:
                return theme['background']['bottom']
    fail('content/data/stacks.json has no theme named %s for the icons' % ICON_THEME)


def draw_icons(tool, out):
    if not os.access(tool, os.X_OK):
        fail('the icons are drawn by the desktop ringfall, which is not built at %s: run '
             'scripts/web.sh, or "cmake --preset desktop && cmake --build --preset desktop '
             '--target ringfall" first (or point RINGFALL_HOST_RINGFALL at one)' % tool)
    for size in ICON_SIZES:
        target = out / ('icon-%d.png' % size)
        result = subprocess.run([str(tool), 'icon', '--size', str(size), '--theme', ICON_THEME,
                                 '--out', str(target)],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if result.returncode != 0 or not target.is_file():
            fail('%s icon --size %d failed:\n%s' % (tool, size, result.stdout))
        shrink_icon(target)


# The quality pngquant must reach (0-100, its own scale) for the palette icon to replace the
# full-colour one: below it, the drawing keeps its full colour rather than show bands.
ICON_MIN_QUALITY = 90


def shrink_icon(path):
    """Turns a drawn icon into a palette PNG (at most 256 colours, no dithering: the gradient
    and the shading survive as steps of one or two levels) and recompresses it with zopfli:
    a third of the full-colour file, which every visit's service worker downloads."""
    palette = path.with_suffix('.palette.png')
    quantised = subprocess.run(['pngquant', '--quality=%d-100' % ICON_MIN_QUALITY, '--speed', '1',
                                '--nofs', '--strip', '--force', '--output', str(palette), str(path)],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if quantised.returncode == 99:  # the quality floor was not reached
        print('pack_site: %s keeps its full colours (a palette would show bands)' % path.name)
    elif quantised.returncode != 0:
        fail('pngquant failed on %s:\n%s' % (path.name, quantised.stdout))
    else:
        palette.replace(path)
    packed = subprocess.run(['zopflipng', '-m', '-y', str(path), str(path)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if packed.returncode != 0:
        fail('zopflipng failed on %s:\n%s' % (path.name, packed.stdout))


def minify_script(path):
    """Emscripten's JavaScript keeps its local names and its layout unless the closure compiler
    runs (which needs a download); Debian's terser shortens the names, folds what is constant
    and drops top-level helpers nothing calls. Top-level names are shortened too: the module's
    JavaScript functions are in the glue's own file, and the page reaches the module only
    through `Module`, which keeps its name. The page's script and the service worker go
    through it as well."""
    minified = path.with_suffix('.min.js')
    result = subprocess.run(['terser', str(path), '--compress', 'toplevel,passes=2', '--mangle',
                             'toplevel,reserved=[Module]', '--output', str(minified)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            env=dict(os.environ, NODE_PATH='/usr/share/nodejs'))
    if result.returncode != 0 or not minified.is_file():
        fail('terser failed on %s:\n%s' % (path.name, result.stdout))
    minified.replace(path)


def minify_page(path):
    """The page's own script as terser leaves the glue: no comments, short local names."""
    text = path.read_text()
    start = text.index('<script>') + len('<script>')
    end = text.index('</script>', start)
    script = path.with_suffix('.inline.js')
    script.write_text(text[start:end])
    minify_script(script)
    path.write_text(text[:start] + script.read_text().strip() + text[end:])
    script.unlink()


def read_leb(data, at):
    """An unsigned LEB128 number in a WebAssembly file: its value and where the next field starts."""
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7f) << shift
        shift += 7
        if byte < 0x80:
            return value, at


# One JavaScript function of the module as Emscripten keeps its source in the module's memory:
# "(arguments)<::>{body}", each ended by a zero byte.
SCRIPT_SOURCE = re.compile(rb'\([^)]*\)<::>\{.*\}', re.S)


def blank_script_sources(path):
    """Emscripten copies the module's JavaScript functions (EM_JS) out of the module into the glue
    when it links, and leaves their source text behind in the module's data, where nothing reads
    it: those bytes become zeros, which the size pass then drops from the file."""
    data = bytearray(path.read_bytes())
    at, blanked = 8, 0
    while at < len(data):
        section = data[at]
        size, body = read_leb(data, at + 1)
        if section == 11:  # data
            count, field = read_leb(data, body)
            for _ in range(count):
                kind, field = read_leb(data, field)
                if kind != 0 or data[field] != 0x41:  # only active segments at a constant address
                    break
                _, field = read_leb(data, field + 1)
                field += 1  # end of the address expression
                length, field = read_leb(data, field)
                texts = bytes(data[field:field + length]).rstrip(b'\0').split(b'\0')
                if texts != [b''] and all(SCRIPT_SOURCE.fullmatch(text) for text in texts):
                    data[field:field + length] = bytes(length)
                    blanked += length
                field += length
        at = body + size
    if blanked == 0:
        print('pack_site: no JavaScript function sources found in %s' % path.name)
    path.write_bytes(data)


def shrink_module(path):
    """Emscripten removes the exports and imports nothing uses after its last optimiser run, which
    leaves the code they alone reached in the module: one more size pass takes it out."""
    shrunk = path.with_suffix('.shrunk.wasm')
    result = subprocess.run(['wasm-opt', '-Oz', str(path), '-o', str(shrunk)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0 or not shrunk.is_file():
        fail('wasm-opt failed on %s:\n%s' % (path.name, result.stdout))
    shrunk.replace(path)


def fill_template(path, values):
    text = path.read_text()
    for key, value in values.items():
        text = text.replace(key, value)
    path.write_text(text)


def build_version(out, names):
    digest = hashlib.sha256()
    for name in sorted(names):
        digest.update(name.encode() + b'\0' + (out / name).read_bytes())
    return digest.hexdigest()[:16]


def brotli(data_path):
    result = subprocess.run(['brotli', '--quality=11', '--stdout', str(data_path)],
                            stdout=subprocess.PIPE, check=True)
    return result.stdout


def compress(out, name):
    """Writes name.br and name.gz (compressible files only) and returns the three sizes."""
    path = out / name
    raw = path.read_bytes()
    if path.suffix not in COMPRESSIBLE:
        return len(raw), len(raw), len(raw)
    packed_br = brotli(path)
    packed_gz = gzip.compress(raw, compresslevel=9, mtime=0)
    (out / (name + '.br')).write_bytes(packed_br)
    (out / (name + '.gz')).write_bytes(packed_gz)
    return len(raw), len(packed_gz), len(packed_br)


def report(rows):
    kb = lambda n: '%.1f' % (n / 1024.0)
    width = max(len(name) for name, *_ in rows)
    lines = ['%-*s %10s %10s %10s' % (width, 'file', 'raw KB', 'gzip KB', 'brotli KB')]
    for name, raw, gz, br in rows:
        lines.append('%-*s %10s %10s %10s' % (width, name, kb(raw), kb(gz), kb(br)))
    totals = [sum(row[i] for row in rows) for i in (1, 2, 3)]
    lines.append('%-*s %10s %10s %10s' % (width, 'everything', *map(kb, totals)))
    return '\n'.join(lines), totals


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--page', required=True, type=Path, help='web/site')
    parser.add_argument('--module', required=True, type=Path, help='path of ringfall.js without .js')
    parser.add_argument('--icon-tool', required=True, type=Path, help='a desktop ringfall program')
    parser.add_argument('--out', required=True, type=Path)
    args = parser.parse_args()

    out = args.out
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    for name in ('index.html', 'manifest.webmanifest', 'sw.js'):
        shutil.copyfile(args.page / name, out / name)
    for suffix in ('.js', '.wasm'):
        source = args.module.with_suffix(suffix)
        if not source.is_file():
            fail('the module %s is missing' % source)
        shutil.copyfile(source, out / ('ringfall' + suffix))
    minify_script(out / 'ringfall.js')
    blank_script_sources(out / 'ringfall.wasm')
    shrink_module(out / 'ringfall.wasm')
    draw_icons(args.icon_tool.resolve(), out)

    colour = theme_colour(args.page.resolve().parents[1])
    for name in ('index.html', 'manifest.webmanifest'):
        fill_template(out / name, {'__THEME_COLOUR__': colour})
    minify_page(out / 'index.html')

    cached = ['index.html', 'ringfall.js', 'ringfall.wasm', 'manifest.webmanifest'] + \
             ['icon-%d.png' % size for size in ICON_SIZES]
    fill_template(out / 'sw.js', {
        '__CACHE_VERSION__': build_version(out, cached),
        '__PRECACHE_FILES__': json.dumps(['./'] + cached),
    })
    minify_script(out / 'sw.js')

    downloads = cached + ['sw.js']
    rows = [(name, *compress(out, name)) for name in downloads]
    table, (raw, gz, br) = report(rows)
    print('Ringfall web site in %s; what the page downloads:\n%s' % (out, table))
    sizes = {'files': {name: {'raw': r, 'gzip': g, 'brotli': b} for name, r, g, b in rows},
             'total': {'raw': raw, 'gzip': gz, 'brotli': br}}
    (out.parent / 'sizes.json').write_text(json.dumps(sizes, indent=2) + '\n')


if __name__ == '__main__':
    main()
