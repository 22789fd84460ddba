#!/usr/bin/env python3
"""Dialogs and property pages take their messages through the typed handlers of the dialog base
(common/WinProc.h): none switches over the message, and none reads its record out of an lParam.

What is a dialog here (and only that is ruled; the window procedures of plain windows, the window
objects and the subclassed controls are not):
- a class that derives, directly or through other classes of the tree, from one of the dialog
  bases: sv::DialogObject, sv::PropertyPage, sv::RecordDialog: its members, in the class and out
  of it;
- a dialog procedure: a function of the DLGPROC type (INT_PTR or BOOL, CALLBACK, over HWND, UINT,
  WPARAM, LPARAM), or one handed where a dialog procedure or a dialog body goes (DialogBox*,
  CreateDialog*, LangDialogBox*, LangCreateDialog*, pfnDlgProc, lpfnHook, DlgClassProc<...>,
  GuardedDlgProc<...>, OnScreenDlgProc<...>);
- a message function: a function that any of the above hands its message to (a call with the
  message parameter among its arguments), and so on from there.

In these, two things are refused:
- a switch over the message: `switch (m)` where m is the function's UINT parameter that comes
  before its WPARAM or LPARAM;
- a cast of an LPARAM parameter to a pointer of anything but the system's own message records
  (NMHDR and the NM* family, DRAWITEMSTRUCT, MEASUREITEMSTRUCT, HELPINFO, PROPSHEETPAGE, ...):
  reinterpret_cast<T*>(lParam), static_cast<T*>(...), (T*)lParam, T*(lParam). A dialog holds its
  record as a member, given to its constructor; a dialog opened by a procedure that other modules
  call takes its record through OwnedDialog<Dialog, Record> (common/OwnedDialog.h), the one place
  that reads the parameter as the record.

The dialog base's own dispatch (common/WinProc.*) and the test folders are not ruled.
Run: check_dialogs.py ROOT (prints each finding, exits 1 when there is one)."""
import os
import re
import sys

SKIP_DIRS = {'build', 'tools', '.git', 'tests', 'bench'}
BASE_FILES = {'common/WinProc.h', 'common/WinProc.cpp'}
SEEDS = {'DialogObject', 'PropertyPage', 'RecordDialog'}
# The records the system hands in an lParam: reading them is what a handler does.
SYSTEM_RECORDS = re.compile(
    r'^(?:const\s+)?(?:struct\s+)?(?:tag)?(?:NM\w*|NMHDR|DRAWITEMSTRUCT|MEASUREITEMSTRUCT|COMPAREITEMSTRUCT|'
    r'DELETEITEMSTRUCT|HELPINFO|PROPSHEETPAGE[AW]?|CREATESTRUCT[AW]?|MINMAXINFO|WINDOWPOS|NCCALCSIZE_PARAMS|'
    r'POINT|POINTS|RECT|MSG|OFNOTIFY[AW]?|OPENFILENAME[AW]?|COPYDATASTRUCT|STYLESTRUCT|TOOLINFO[AW]?|'
    r'LV\w+|TV\w+|TC\w+|HD\w+|MDICREATESTRUCT[AW]?|MDINEXTMENU|DLGTEMPLATE\w*)\s*$')
# Where a dialog procedure or body is handed over: the names in the match are candidates.
HANDOVER = [
    re.compile(r'\b(?:DialogBox(?:Indirect)?(?:Param)?A?|CreateDialog(?:Indirect)?(?:Param)?A?|'
               r'Lang(?:DialogBox|CreateDialog)(?:Indirect)?Param)\s*\(([^;]*)\)\s*[;,)]'),
    re.compile(r'\b(?:pfnDlgProc|lpfnHook)\s*=\s*([^;]+);'),
    re.compile(r'\b(?:DlgClassProc|GuardedDlgProc|OnScreenDlgProc)\s*<([^;{}]*?)>'),
]
KEYWORDS = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof', 'decltype', 'alignof', 'static_assert',
            'defined', 'else', 'do', 'case', 'new', 'delete', 'throw'}
CLASS_DEF = re.compile(r'\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?:\s*([^{;()]+?)\{')
FUNC_DEF = re.compile(r'(?:\b(\w+)\s*::\s*)?(~?\w+)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*'
                      r'(?:const\s*)?(?:noexcept\s*(?:\([^()]*\))?\s*)?(?:(?:override|final)\s*)*'
                      r'(?:->\s*[\w:<>*& ]+)?(?::\s*(?:[^{;]|\{[^{};]*\})*?)?\{')
DLGPROC_TYPE = re.compile(r'\b(?:INT_PTR|BOOL)\s+(?:CALLBACK|WINAPI)\s+(?:\w+::)*(\w+)\s*\(\s*HWND\b[^)]*\bUINT\b')


def strip_code(text):
    """Comments and the insides of string and character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(''.join(ch if ch == '\n' else ' ' for ch in text[i:j]))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + ' ' * (min(j, n) - i - 1) + (c if j < n else ''))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def block_end(text, open_brace):
    """The index just past the brace that closes the one at open_brace."""
    depth, k = 0, open_brace
    while k < len(text):
        if text[k] == '{':
            depth += 1
        elif text[k] == '}':
            depth -= 1
            if depth == 0:
                return k + 1
        k += 1
    return len(text)


def params_of(param_text):
    """[(type, name)] of a parameter list (defaults dropped)."""
    out = []
    depth, cur = 0, ''
    for ch in param_text + ',':
        if ch in '<(':
            depth += 1
        elif ch in '>)':
            depth -= 1
        if ch == ',' and depth == 0:
            p = cur.split('=')[0].strip()
            m = re.match(r'^(.*?)(\w+)\s*$', p)
            if m and m.group(1).strip():
                out.append((re.sub(r'\s+', ' ', m.group(1).strip()), m.group(2)))
            elif p:
                out.append((p, ''))
            cur = ''
        else:
            cur += ch
    return out


def message_param(params):
    """The name of the UINT parameter followed by a WPARAM or an LPARAM one, or None."""
    for k, (t, name) in enumerate(params):
        if t == 'UINT' and name:
            rest = [tt for tt, _ in params[k + 1:]]
            if 'WPARAM' in rest or 'LPARAM' in rest:
                return name
    return None


class Function:
    def __init__(self, rel, owner, name, params, start, body_start, body_end):
        self.rel, self.owner, self.name, self.params = rel, owner, name, params
        self.start, self.body_start, self.body_end = start, body_start, body_end


def functions_in(rel, text, lo, hi, owner):
    """The function definitions between lo and hi (not nested ones); owner names the class of the
    definitions found inside a class body."""
    found, k = [], lo
    while True:
        m = FUNC_DEF.search(text, k, hi)
        if not m:
            return found
        name = m.group(2)
        brace = m.end() - 1
        end = block_end(text, brace)
        if name in KEYWORDS or name.lstrip('~') in KEYWORDS:
            k = m.end()
            continue
        found.append(Function(rel, m.group(1) or owner, name, params_of(m.group(3)), m.start(), brace, end))
        k = end


CALL = re.compile(r'\b(\w+)\s*(?:<[^<>;(){}]*>)?\s*\(')


def call_arguments(text, start):
    """The text between the '(' that ends just before start and its closing one."""
    depth, k = 1, start
    while k < len(text) and depth:
        if text[k] == '(':
            depth += 1
        elif text[k] == ')':
            depth -= 1
        k += 1
    return text[start:k - 1]


def read_tree(root):
    files = {}
    for d, dirs, names in os.walk(root):
        rel_dir = os.path.relpath(d, root).replace(os.sep, '/')
        dirs[:] = sorted(x for x in dirs if x not in SKIP_DIRS and not x.startswith('.'))
        for f in sorted(names):
            if f.endswith(('.h', '.cpp')):
                rel = f if rel_dir == '.' else rel_dir + '/' + f
                with open(os.path.join(d, f), encoding='utf-8', errors='replace') as fh:
                    files[rel] = strip_code(fh.read())
    return files


def check_files(files):
    # Classes and their bases, tree-wide.
    bases, bodies = {}, []
    for rel, text in files.items():
        for m in CLASS_DEF.finditer(text):
            names = set(re.findall(r'\b(\w+)\b', m.group(2))) - {'public', 'protected', 'private', 'virtual', 'sv'}
            bases.setdefault(m.group(1), set()).update(names)
            bodies.append((rel, m.group(1), m.end() - 1, block_end(text, m.end() - 1)))
    dialogs = set(SEEDS)
    grew = True
    while grew:
        grew = False
        for cls, bs in bases.items():
            if cls not in dialogs and bs & dialogs:
                dialogs.add(cls)
                grew = True

    # Every function, with its class when it has one.
    funcs, class_ranges = [], []
    for rel, cls, lo, hi in bodies:
        class_ranges.append((rel, lo, hi))
        funcs += functions_in(rel, files[rel], lo + 1, hi - 1, cls)
    for rel, text in files.items():
        ranges = sorted((lo, hi) for r, lo, hi in class_ranges if r == rel)
        k = 0
        for lo, hi in ranges + [(len(text), len(text))]:
            if lo >= k:
                funcs += functions_in(rel, text, k, lo, None)
                k = hi
    by_name = {}
    for f in funcs:
        by_name.setdefault(f.name, []).append(f)

    # The dialog procedures by type or by where they are handed over.
    handed = set()
    for rel, text in files.items():
        for m in DLGPROC_TYPE.finditer(text):
            handed.add(m.group(1))
        for pattern in HANDOVER:
            for m in pattern.finditer(text):
                handed.update(re.findall(r'\b(\w+)\b', m.group(1)))
    ruled = []
    for f in funcs:
        if f.rel in BASE_FILES:
            continue
        if (f.owner and f.owner in dialogs) or (f.name in handed and message_param(f.params)):
            ruled.append(f)
    # And the message functions they hand the message to.
    seen = {id(f) for f in ruled}
    k = 0
    while k < len(ruled):
        f = ruled[k]
        k += 1
        msg = message_param(f.params)
        if not msg:
            continue
        text = files[f.rel]
        body = text[f.body_start:f.body_end]
        for m in CALL.finditer(body):
            if m.group(1) in KEYWORDS or not re.search(r'\b%s\b' % re.escape(msg), call_arguments(body, m.end())):
                continue
            # A member called so is the class's own (ruled with its class or not at all).
            for g in by_name.get(m.group(1), []):
                if g.owner is None and id(g) not in seen and g.rel not in BASE_FILES and message_param(g.params):
                    seen.add(id(g))
                    ruled.append(g)

    bad = []
    for f in sorted(ruled, key=lambda f: (f.rel, f.start)):
        text = files[f.rel]
        body = text[f.body_start:f.body_end]
        where = (f.owner + '::' if f.owner else '') + f.name

        def line_of(offset):
            return text.count('\n', 0, f.body_start + offset) + 1

        msg = message_param(f.params)
        if msg:
            for m in re.finditer(r'\bswitch\s*\(\s*%s\s*\)' % re.escape(msg), body):
                bad.append(f'{f.rel}:{line_of(m.start())}: {where} switches over the message ({msg})')
        # Constructors' initialisers read their parameters too.
        init = text[f.start:f.body_start]
        for t, name in f.params:
            if t != 'LPARAM' or not name:
                continue
            n = re.escape(name)
            casts = [
                # the parameter itself, or passed through a call inside the cast (not a member of
                # a record it points at)
                r'\b(?:reinterpret|static)_cast\s*<\s*([^<>]*?)\s*\*\s*>\s*\((?:[^;()]*\()?[^;()]*(?<![\w>.])%s\b' % n,
                r'\(\s*((?:const\s+)?[\w:]+)\s*\*\s*\)\s*\(?\s*%s\b' % n,
                r'\b((?:const\s+)?[A-Za-z_][\w:]*)\s*\*\s*\(\s*%s\s*\)' % n,
            ]
            for part, off in ((init, f.start - f.body_start), (body, 0)):
                for c in casts:
                    for m in re.finditer(c, part):
                        kind = m.group(1).strip()
                        if kind in KEYWORDS or SYSTEM_RECORDS.match(kind.split('::')[-1]):
                            continue
                        bad.append(f'{f.rel}:{line_of(m.start() + off)}: {where} casts {name} to its state ({kind}*)')
    return bad


def check(root):
    return check_files(read_tree(root))


if __name__ == '__main__':
    found = check(sys.argv[1] if len(sys.argv) > 1 else '.')
    for b in found:
        print(b)
    print('dialogs: ' + ('%d finding(s)' % len(found) if found else 'clean'))
    sys.exit(1 if found else 0)
