#!/usr/bin/env python3
"""Serves the built Ringfall site. Loopback only unless another address is chosen explicitly
with --bind (a phone on the same network needs the machine's LAN address, or 0.0.0.0).
Files go out brotli- or gzip-compressed when the browser accepts it (the build keeps .br and
.gz copies), with the types browsers insist on (application/wasm for streaming compilation),
and are revalidated on every visit so a new build is picked up."""
import argparse
import email.utils
import http.server
import os
import posixpath
import sys
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.png': 'image/png',
}


class SiteHandler(http.server.BaseHTTPRequestHandler):
    root = '.'
    quiet = False
    protocol_version = 'HTTP/1.1'

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)

    def resolve(self):
        """The file asked for, or None when it lies outside the site or does not exist."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        path = posixpath.normpath(path)
        parts = [part for part in path.split('/') if part and part not in ('.', '..')]
        full = os.path.join(self.root, *parts)
        if os.path.isdir(full):
            full = os.path.join(full, 'index.html')
        real_root = os.path.realpath(self.root)
        real = os.path.realpath(full)
        if os.path.commonpath([real_root, real]) != real_root or not os.path.isfile(real):
            return None
        return real

    def send_file(self, with_body):
        path = self.resolve()
        if path is None:
            self.send_error(404, 'Not found')
            return
        accepted = self.headers.get('Accept-Encoding', '')
        served, encoding = path, None
        for name, suffix in (('br', '.br'), ('gzip', '.gz')):
            if name in accepted and os.path.isfile(path + suffix):
                served, encoding = path + suffix, name
                break
        modified = int(os.stat(served).st_mtime)
        since = self.headers.get('If-Modified-Since')
        if since:
            try:
                if int(email.utils.parsedate_to_datetime(since).timestamp()) >= modified:
                    self.send_response(304)
                    self.send_header('Cache-Control', 'no-cache')
                    self.send_header('Content-Length', '0')
                    self.end_headers()
                    return
            except (TypeError, ValueError, OverflowError):
                pass
        size = os.path.getsize(served)
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(path)[1], 'application/octet-stream'))
        self.send_header('Content-Length', str(size))
        self.send_header('Last-Modified', email.utils.formatdate(modified, usegmt=True))
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('Vary', 'Accept-Encoding')
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.end_headers()
        if with_body:
            with open(served, 'rb') as stream:
                while True:
                    chunk = stream.read(1 << 16)
                    if not chunk:
                        break
                    self.wfile.write(chunk)

    def do_GET(self):
        self.send_file(True)

    def do_HEAD(self):
        self.send_file(False)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('site', help='the site folder (build/web/site)')
    parser.add_argument('--bind', default='127.0.0.1',
                        help='address to listen on (default 127.0.0.1, this machine only)')
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--quiet', action='store_true', help='no line per request')
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.site, 'index.html')):
        sys.exit('serve: %s holds no built site (index.html); build it first' % args.site)
    SiteHandler.root = args.site
    SiteHandler.quiet = args.quiet
    server = http.server.ThreadingHTTPServer((args.bind, args.port), SiteHandler)
    host = '[%s]' % args.bind if ':' in args.bind else args.bind
    print('Ringfall: serving %s on http://%s:%d/ (Ctrl+C stops)' % (args.site, host, server.server_address[1]),
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
