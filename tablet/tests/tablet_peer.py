#!/usr/bin/env python3
"""Plays a Universal tablet on the far end of the rig's pseudo-terminal: records what it
receives and, on the command "GO<n>" CR, answers with n ASCII packets "x,y,1" CR LF numbered
from 1 (x = 100 * i, y = 50 * i), each after a pause of 5 ms."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'common', 'tests', 'support'))
import pty_peer  # noqa: E402


class Tablet(pty_peer.Peer):
    def __init__(self, *a):
        super().__init__(*a)
        self.pending = b''

    def answer(self, data):
        self.pending += data
        out = b''
        while b'\r' in self.pending:
            line, self.pending = self.pending.split(b'\r', 1)
            if line.startswith(b'GO'):
                n = int(line[2:] or b'1')
                for i in range(1, n + 1):
                    os.write(self.fd, b'%05d,%05d,1\r\n' % (100 * i, 50 * i))
                    time.sleep(0.005)
        return out


if __name__ == '__main__':
    pty_peer.main(Tablet)
