#!/usr/bin/env python3
"""The pseudo-terminal rig of the serial tests.

  pty_rig.py start --dir DIR --port COM5 [--peer SCRIPT]
  pty_rig.py stop  --dir DIR --port COM5

start: checks that the Wine prefix ($WINEPREFIX) maps the COM port to DIR/PORT (through
HKLM\\Software\\Wine\\Ports, set when the prefix is made), starts a socat pair whose near end is
DIR/PORT and whose far end is DIR/PORT.peer, starts the device script on the far end (the byte
recorder pty_peer.py by default) and waits for its ready file. The script records into
DIR/rec_PORT.bin and stops reading while DIR/hold_PORT exists; DIR/xoff_PORT, DIR/slow_PORT and
DIR/hangup_PORT steer the recorder's XOFF, its reading rate and a hang-up (see pty_peer.py).
stop: ends the script and the pair.
"""
import argparse
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


# Windows reads these two: a name like "COM5.rec" would open the port itself there.
def record_path(d, port):
    return os.path.join(d, 'rec_' + port + '.bin')


def hold_path(d, port):
    return os.path.join(d, 'hold_' + port)


def fail(msg):
    print('pty_rig: ' + msg, file=sys.stderr)
    sys.exit(1)


def check_mapping(prefix, port, near):
    """The port must lead to our pseudo-terminal and nowhere else (a real port would get the bytes)."""
    reg = os.path.join(prefix, 'system.reg')
    want = '"%s"="%s"' % (port.upper(), near)
    try:
        text = open(reg, encoding='utf-8', errors='replace').read()
    except OSError:
        fail('no Wine prefix at %s' % prefix)
    if want not in text:
        fail('%s is not mapped to %s in %s' % (port, near, reg))
    link = os.path.join(prefix, 'dosdevices', port.lower())
    if os.path.islink(link) and os.readlink(link) != near:
        fail('%s leads to %s, not to %s' % (link, os.readlink(link), near))


# Opens the terminal (as a session leader without one, so that it becomes its controlling
# terminal) and keeps it open, never reading, until ended.
HOLD_TERMINAL = """
import os, signal, sys
fd = os.open(sys.argv[1], os.O_RDWR)
signal.signal(signal.SIGHUP, lambda *_: os._exit(0))
signal.pause()
"""


def terminal_held(pid, near):
    """Whether process pid has the near end as its controlling terminal."""
    try:
        fields = open('/proc/%d/stat' % pid).read().rsplit(')', 1)[1].split()
        return int(fields[4]) == os.stat(os.path.realpath(near)).st_rdev
    except (OSError, ValueError, IndexError):
        return False


def kill_pidfile(path):
    try:
        pid = int(open(path).read().strip())
        os.killpg(pid, signal.SIGTERM)
    except (OSError, ValueError):
        pass
    try:
        os.remove(path)
    except OSError:
        pass


def start(a):
    os.makedirs(a.dir, exist_ok=True)
    near = os.path.join(a.dir, a.port)
    far = near + '.peer'
    prefix = os.environ.get('WINEPREFIX', '')
    check_mapping(prefix, a.port, near)
    stop(a)
    controls = [os.path.join(a.dir, c + '_' + a.port) for c in ('xoff', 'slow', 'hangup')]
    for f in [near, far, near + '.ready', hold_path(a.dir, a.port), record_path(a.dir, a.port)] + controls:
        try:
            os.remove(f)
        except OSError:
            pass
    log = open(near + '.log', 'ab')
    socat = subprocess.Popen(['socat', 'pty,raw,echo=0,link=' + near, 'pty,raw,echo=0,link=' + far],
                             stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
    open(near + '.socat.pid', 'w').write(str(socat.pid))
    for _ in range(100):
        if os.path.exists(near) and os.path.exists(far):
            break
        time.sleep(0.05)
    else:
        fail('socat made no pair')
    # The near end is made the controlling terminal of a session of its own, held while the rig
    # runs: a terminal belongs to one session at most. Else the first session leader to open the
    # port without O_NOCTTY takes it, and that is the wineserver (it opens files for its
    # clients): when the rig stops, the hang-up would end the server and every program of the
    # run with it, exit code 0, their output cut short.
    holder = subprocess.Popen(['/usr/bin/python3', '-c', HOLD_TERMINAL, near], stdin=subprocess.DEVNULL,
                              stdout=log, stderr=log, start_new_session=True)
    open(near + '.holder.pid', 'w').write(str(holder.pid))
    for _ in range(100):
        if terminal_held(holder.pid, near):
            break
        if holder.poll() is not None:
            fail('the near end could not be held (see %s.log)' % near)
        time.sleep(0.02)
    else:
        fail('the near end is not held')
    peer = a.peer or os.path.join(HERE, 'pty_peer.py')
    env = dict(os.environ)
    env['PYTHONPATH'] = HERE + os.pathsep + env.get('PYTHONPATH', '')
    proc = subprocess.Popen(['/usr/bin/python3', peer, '--tty', far, '--record', record_path(a.dir, a.port),
                             '--ready', near + '.ready', '--hold', hold_path(a.dir, a.port)],
                            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True, env=env)
    open(near + '.peer.pid', 'w').write(str(proc.pid))
    for _ in range(200):
        if os.path.exists(near + '.ready'):
            return
        if proc.poll() is not None:
            fail('the device script ended at once (see %s.log)' % near)
        time.sleep(0.05)
    fail('the device script did not get ready')


def stop(a):
    near = os.path.join(a.dir, a.port)
    kill_pidfile(near + '.peer.pid')
    kill_pidfile(near + '.holder.pid')
    kill_pidfile(near + '.socat.pid')


def main():
    p = argparse.ArgumentParser()
    p.add_argument('action', choices=['start', 'stop'])
    p.add_argument('--dir', required=True)
    p.add_argument('--port', required=True)
    p.add_argument('--peer')
    a = p.parse_args()
    (start if a.action == 'start' else stop)(a)


if __name__ == '__main__':
    main()
