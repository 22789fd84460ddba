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


TO_HPGL = {
    'zund': filter_hpgl,
    'wild': filter_hpgl,
}
