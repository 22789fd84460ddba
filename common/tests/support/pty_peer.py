#!/usr/bin/env python3
"""The far end of a pseudo-terminal pair: plays a serial device for the Windows side.

As a module, device scripts build on Peer (see cutting/tests/rigs/). Run alone it is the plain
byte recorder: every byte received is appended to the record file.

Control files (named by the rig):
  --ready  written once the line is in raw mode (the fixture waits for it)
  --hold   while it exists the peer reads nothing, so the writer's queue fills up (a stall)
Beside the hold file, named like it (hold_COM7: xoff_COM7, slow_COM7, hangup_COM7):
  xoff     holds a byte count: once that many bytes came, the peer sends XOFF, as a cutter stops
           a port under the Xon/Xoff handshake, and goes on reading what is on its way; when the
           file goes, it sends XON
  slow     holds bytes per second: the peer reads no faster
  hangup   holds a byte count: once that many bytes came, the record is copied to hung_COM7.bin
           and the line goes away (the pair ends: the port sees a hang-up); a moment later the
           rig starts again on the same port, with a new record
"""
import argparse
import os
import select
import signal
import subprocess
import sys
import termios
import time


XON = b'\x11'
XOFF = b'\x13'


def control_path(hold, name):
    """The control file `name` beside the hold file: hold_COM7 -> name_COM7."""
    d, base = os.path.split(hold)
    return os.path.join(d, name + '_' + (base[len('hold_'):] if base.startswith('hold_') else base))


def read_number(path):
    try:
        return int(open(path).read().strip())
    except (OSError, ValueError):
        return None


class Peer:
    def __init__(self, tty, record, ready, hold):
        self.tty = tty
        self.record = record
        self.ready = ready
        self.hold = hold
        self.fd = None
        self.received = 0
        self.xoff_sent = False

    def open(self):
        self.fd = os.open(self.tty, os.O_RDWR | os.O_NOCTTY)
        attrs = termios.tcgetattr(self.fd)
        # Raw mode, set at once: a flush here would drop a command already on its way.
        attrs[0] = 0
        attrs[1] = 0
        attrs[2] = (attrs[2] & ~(termios.CSIZE | termios.PARENB)) | termios.CS8 | termios.CREAD | termios.CLOCAL
        attrs[3] = 0
        attrs[6][termios.VMIN] = 1
        attrs[6][termios.VTIME] = 0
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        open(self.record, 'wb').close()
        with open(self.ready + '.tmp', 'w') as f:
            f.write(str(os.getpid()))
        os.replace(self.ready + '.tmp', self.ready)

    def answer(self, data):
        """What the device sends back for the bytes it received; the recorder says nothing."""
        return b''

    def controls(self):
        """XOFF once its count came, XON when its file went; a hang-up once its count came."""
        xoff = read_number(control_path(self.hold, 'xoff'))
        if xoff is not None and not self.xoff_sent and self.received >= xoff:
            os.write(self.fd, XOFF)
            self.xoff_sent = True
        elif xoff is None and self.xoff_sent:
            os.write(self.fd, XON)
            self.xoff_sent = False
        hangup = read_number(control_path(self.hold, 'hangup'))
        if hangup is not None and self.received >= hangup:
            self.hang_up()

    def hang_up(self):
        near = self.tty[:-len('.peer')] if self.tty.endswith('.peer') else self.tty
        d, port = os.path.split(near)
        try:
            os.remove(control_path(self.hold, 'hangup'))
        except OSError:
            pass
        try:
            os.remove(self.ready)
        except OSError:
            pass
        hung = os.path.join(d, 'hung_' + port + '.bin')
        with open(self.record, 'rb') as f, open(hung + '.tmp', 'wb') as g:
            g.write(f.read())
        os.replace(hung + '.tmp', hung)
        # The rig again after a moment, in a session of its own: its start ends this peer.
        rig = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'pty_rig.py')
        subprocess.Popen(['/bin/sh', '-c', 'sleep 1.5; exec /usr/bin/python3 "$0" start --dir "$1" --port "$2" --peer "$3"',
                          rig, d, port, os.path.abspath(sys.argv[0])],
                         stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            pid = int(open(near + '.socat.pid').read().strip())
            os.killpg(pid, signal.SIGTERM)
        except (OSError, ValueError):
            pass
        os._exit(0)

    def run(self):
        self.open()
        while True:
            self.controls()
            if os.path.exists(self.hold):
                time.sleep(0.02)
                continue
            r, _, _ = select.select([self.fd], [], [], 0.1)
            if not r:
                continue
            rate = read_number(control_path(self.hold, 'slow'))
            try:
                data = os.read(self.fd, max(1, rate // 20) if rate else 65536)
            except OSError:
                time.sleep(0.05)
                continue
            if not data:
                time.sleep(0.02)
                continue
            with open(self.record, 'ab') as f:
                f.write(data)
            self.received += len(data)
            reply = self.answer(data)
            if reply:
                os.write(self.fd, reply)
            if rate:
                time.sleep(len(data) / float(rate))


def parse(argv=None):
    p = argparse.ArgumentParser()
    p.add_argument('--tty', required=True)
    p.add_argument('--record', required=True)
    p.add_argument('--ready', required=True)
    p.add_argument('--hold', required=True)
    return p.parse_known_args(argv)[0]


def main(peer_class=Peer):
    a = parse()
    peer_class(a.tty, a.record, a.ready, a.hold).run()


if __name__ == '__main__':
    main()
