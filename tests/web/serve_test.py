#!/usr/bin/env python3
"""make serve-web's server refuses what it cannot serve with one line and status 1, instead of
serving 404s from a folder without the page or ending in a traceback on a port in use."""
import os
import socket
import subprocess
import sys
import tempfile

serve = sys.argv[1]
faults = []


def run(*arguments):
    try:
        done = subprocess.run([sys.executable, serve, *arguments], capture_output=True,
                              text=True, timeout=10)
    except subprocess.TimeoutExpired:
        return None, 'still serving after 10 s'
    return done.returncode, done.stderr


with tempfile.TemporaryDirectory() as empty:
    status, said = run('--port', '0', '--directory', empty)
    if status != 1 or 'no page in' not in said or 'make web' not in said:
        faults.append(f'a folder without the page: status {status}, said {said!r}')

    page = os.path.join(empty, 'site')
    os.mkdir(page)
    open(os.path.join(page, 'index.html'), 'w').close()
    taken = socket.socket()
    taken.bind(('127.0.0.1', 0))
    taken.listen(1)
    port = str(taken.getsockname()[1])
    status, said = run('--port', port, '--directory', page)
    taken.close()
    if status != 1 or f'cannot serve at 127.0.0.1:{port}' not in said or 'Traceback' in said:
        faults.append(f'a port in use: status {status}, said {said!r}')

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
