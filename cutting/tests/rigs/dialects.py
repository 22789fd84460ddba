"""Readers of the cutter dialects into plain HP-GL for hp2xx, written from the public command
sets and the makers' descriptions of their languages, not from our writers.

Zund and Wild TA100/TA30 speak HP-GL with parameter commands of their own; these keep the public
HP-GL commands a plotter needs (IN, PA, PU, PD, SP, DT, SL, DI, SI, LB) and set the rest aside.
"""
import re

KEEP = {b'IN', b'PA', b'PU', b'PD', b'SP', b'DT', b'SL', b'DI', b'SI', b'LB'}


def hpgl_commands(data):
    """Splits an HP-GL stream into (mnemonic, parameters): commands end at ';', a line end or
    the next mnemonic; a label runs to its terminator (ETX unless DT set another); DT takes the
    next byte after an optional blank as that terminator."""
    out = []
    i = 0
    term = b'\x03'
    n = len(data)
    while i < n:
        c = data[i:i + 1]
        if not c.isalpha():
            i += 1
            continue
        op = data[i:i + 2].upper()
        i += 2
        if op == b'LB':
            if data[i:i + 1] == b' ':  # the blank after the word (Zund)
                i += 1
            j = data.find(term, i)
            j = n if j < 0 else j
            out.append((op, data[i:j]))
            i = j + 1
            continue
        if op == b'DT':
            if data[i:i + 1] == b' ':
                i += 1
            term = data[i:i + 1]
            out.append((op, term))
            i += 1
            continue
        m = re.compile(rb'[^;\r\nA-Za-z]*').match(data, i)
        out.append((op, m.group(0).strip()))
        i = m.end()
    return out


def filter_hpgl(data):
    parts = []
    for op, params in hpgl_commands(data):
        if op not in KEEP:
            continue
        if op == b'LB':
            parts.append(b'LB' + params + b'\x03')
        elif op == b'DT':
            parts.append(b'DT' + params)
        else:
            parts.append(op + params.replace(b' ', b'') + b';')
    return b''.join(parts) + b'\n'


def moves_to_hpgl(commands, words, aside, language):
    """HP-GL from a language of one-letter moves: words maps a command's first letter to its
    HP-GL word (the rest of the command are its parameters); a command that aside(command)
    accepts is set aside; any other is an error."""
    out = [b'IN;PA;']
    for cmd in commands:
        if not cmd:
            continue
        word = words.get(cmd[:1])
        if word:
            out.append(word + cmd[1:] + b';')
        elif not aside(cmd):
            raise ValueError('not a %s command: %r' % (language, cmd))
    return b''.join(out) + b'\n'


def ta10_to_hpgl(data):
    """The Wild TA2/TA10 language: one command a line; "U x,y" moves with the pen up, "D x,y"
    with the pen down, "P n" selects pen n; lines starting with ':' set parameters, lines
    starting with ';' are labels and "\\0" starts the device: these are set aside."""
    return moves_to_hpgl(data.split(b'\r\n'), {b'U': b'PU', b'D': b'PD', b'P': b'SP'},
                         lambda c: c[:1] in (b':', b';', b'\\'), 'TA2/TA10')


def gpgl_to_hpgl(data):
    """GP-GL (Graphtec): every command ends with ETX; "Mx,y" moves with the pen up, "Dx,y" draws,
    "Jn" selects pen n; ":" (clear) and "H" (home) mark the page; the condition commands ("!"
    speed, "*" acceleration and force, "FC" cutter offset, "FD" blade rotation) are set aside."""
    return moves_to_hpgl([c.strip(b'\r\n') for c in data.split(b'\x03')],
                         {b'M': b'PU', b'D': b'PD', b'J': b'SP'},
                         lambda c: c in (b':', b'H') or c[:1] in (b'!', b'*') or c[:2] in (b'FC', b'FD'), 'GP-GL')


TO_HPGL = {
    'gpgl': gpgl_to_hpgl,
    'zund': filter_hpgl,
    'wild': filter_hpgl,
    'ta10': ta10_to_hpgl,
}
