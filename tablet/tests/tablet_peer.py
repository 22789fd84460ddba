#!/usr/bin/env python3
"""Plays a tablet on the far end of the rig's pseudo-terminal. Every chunk it receives goes to
the record, and with its time (CLOCK_MONOTONIC, seconds) and its bytes in hex to the record's
".times" file, so that tests can check the pauses between commands. Commands, each ending in CR:
  GO<n>          n ASCII packets "x,y,1" CR LF numbered from 1 (x = 100 * i, y = 50 * i), each
                 after a pause of 5 ms
  RATE<n>,<hz>,<x0>  n packets "x,y,b" CR LF at hz packets a second: x = x0 + i, y = 2 * i,
                 b = chr(ord('A') + i % 16), i from 1
  ONE<k>         one packet "k,00001,Z" CR LF at once (k below 65536)
  TICK<n>,<hz>   n packets at hz a second whose x is the script's clock at the write, in
                 milliseconds modulo 65536 (CLOCK_MONOTONIC, the clock of Wine's tick count)
  BIN<b>:<x>:<y>;...  6-byte binary press packets of button b at (x, y), 700 ms apart (longer
                 than the window's double-press interval)
  ASC<c>:<x>:<y>;...  ASCII press packets "x,y,c" CR LF of the button character c, 700 ms apart
A burst that the line cannot take within 100 ms (the port was closed) is given up."""
import os
import select
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'common', 'tests', 'support'))
import pty_peer  # noqa: E402


class Tablet(pty_peer.Peer):
    def __init__(self, *a):
        super().__init__(*a)
        self.pending = b''

    def open(self):
        super().open()
        open(self.record + '.times', 'w').close()

    def send(self, data):
        _, w, _ = select.select([], [self.fd], [], 0.1)
        if not w:
            return False
        try:
            os.write(self.fd, data)
        except OSError:
            return False
        return True

    def answer(self, data):
        with open(self.record + '.times', 'a') as f:
            f.write('%.6f %s\n' % (time.monotonic(), data.hex()))
        self.pending += data
        while b'\r' in self.pending:
            line, self.pending = self.pending.split(b'\r', 1)
            line = line.lstrip()  # the LF of a CR LF command before it
            if line.startswith(b'GO'):
                n = int(line[2:] or b'1')
                for i in range(1, n + 1):
                    if not self.send(b'%05d,%05d,1\r\n' % (100 * i, 50 * i)):
                        break
                    time.sleep(0.005)
            elif line.startswith(b'RATE'):
                n, hz, x0 = (int(v) for v in line[4:].split(b','))
                start = time.monotonic()
                for i in range(1, n + 1):
                    due = start + i / hz
                    wait = due - time.monotonic()
                    if wait > 0:
                        time.sleep(wait)
                    if not self.send(b'%05d,%05d,%c\r\n' % (x0 + i, 2 * i, ord('A') + i % 16)):
                        break
            elif line.startswith(b'TICK'):
                n, hz = (int(v) for v in line[4:].split(b','))
                for i in range(n):
                    time.sleep(1.0 / hz)
                    stamp = int(time.monotonic() * 1000) % 65536
                    if not self.send(b'%05d,%05d,T\r\n' % (stamp, i)):
                        break
            elif line.startswith(b'BIN'):
                for press in line[3:].split(b';'):
                    b, x, y = (int(v) for v in press.split(b':'))
                    packet = bytes([0x80 | 0x40 | (b & 15) << 2 | (x >> 14) & 3, (x >> 7) & 0x7F, x & 0x7F,
                                    (y >> 14) & 3, (y >> 7) & 0x7F, y & 0x7F])
                    time.sleep(0.7)
                    if not self.send(packet):
                        break
            elif line.startswith(b'ASC'):
                for press in line[3:].split(b';'):
                    c, x, y = press.split(b':')
                    time.sleep(0.7)
                    if not self.send(b'%05d,%05d,%c\r\n' % (int(x), int(y), c[0])):
                        break
            elif line.startswith(b'ONE'):
                self.send(b'%05d,00001,Z\r\n' % int(line[3:] or b'0'))
        return b''


if __name__ == '__main__':
    pty_peer.main(Tablet)
