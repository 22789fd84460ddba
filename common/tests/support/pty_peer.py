#!/usr/bin/env python3
"""The far end of a pseudo-terminal pair: plays a serial device for the Windows side.

As a module, device scripts build on Peer (see cutting/tests/rigs/). Run alone it is the plain
byte recorder: every byte received is appended to the record file.

Control files (named by the rig):
  --ready  written once the line is in raw mode (the fixture waits for it)
  --hold   while it exists the peer reads nothing, so the writer's queue fills up (a stall)
"""
import argparse
import os
import select
import sys
import termios
import time


class Peer:
    def __init__(self, tty, record, ready, hold):
        self.tty = tty
        self.record = record
        self.ready = ready
        self.hold = hold
        self.fd = None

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

    def run(self):
        self.open()
        while True:
            if os.path.exists(self.hold):
                time.sleep(0.02)
                continue
            r, _, _ = select.select([self.fd], [], [], 0.1)
            if not r:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                time.sleep(0.05)
                continue
            if not data:
                time.sleep(0.02)
                continue
            with open(self.record, 'ab') as f:
                f.write(data)
            reply = self.answer(data)
            if reply:
                os.write(self.fd, reply)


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
