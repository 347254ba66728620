#!/usr/bin/env python3
"""Serves the web page's directory over HTTP for `make serve-web` and the page's tests.

Text and the WebAssembly module go out gzip-compressed to browsers that accept it (the module
shrinks to about a third), and every response carries the headers that make the page
cross-origin isolated, so that the browser's clock is precise enough for the profile.

    serve.py [--port N] [--bind ADDRESS] [--directory DIR]

Port 0 picks a free port; the first line printed names the address served.
"""
import argparse
import functools
import gzip
import io
import http.server
import os
import sys

COMPRESSED_TYPES = ('.html', '.js', '.css', '.wasm', '.json')


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}
    # Compressed files by path, with the modification time they were made from.
    cache = {}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        accepts = 'gzip' in self.headers.get('Accept-Encoding', '')
        if os.path.isdir(path) and self.path.split('?')[0].endswith('/'):
            path = os.path.join(path, 'index.html')
        if not (accepts and path.endswith(COMPRESSED_TYPES) and os.path.isfile(path)):
            return super().send_head()
        modified = os.path.getmtime(path)
        cached = self.cache.get(path)
        if cached is None or cached[0] != modified:
            with open(path, 'rb') as source:
                cached = (modified, gzip.compress(source.read(), 9))
            self.cache[path] = cached
        body = cached[1]
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        return io.BytesIO(body)

    def log_message(self, format, *args):
        if os.environ.get('PENDRA_SERVE_QUIET') is None:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--bind', default='127.0.0.1')
    parser.add_argument('--directory', default='.')
    options = parser.parse_args()
    directory = os.path.abspath(options.directory)
    if not os.path.isfile(os.path.join(directory, 'index.html')):
        print(f'serve.py: there is no page in {directory} (no index.html): '
              '`make web` builds it into build/web', file=sys.stderr)
        return 1
    handler = functools.partial(Handler, directory=directory)
    try:
        server = http.server.ThreadingHTTPServer((options.bind, options.port), handler)
    except OSError as error:
        print(f'serve.py: cannot serve at {options.bind}:{options.port}: {error.strerror} '
              '(another server on that port? `make serve-web WEB_PORT=8001` or --port picks '
              'another)', file=sys.stderr)
        return 1
    print(f'Serving the page at http://{options.bind}:{server.server_address[1]}/ (Ctrl-C stops)',
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
