#!/usr/bin/env python3
"""The include graph follows the layers, and heap memory one road. The tree stands in floors (common, the
runtime, the drivers, the libraries, the stations, the order manager): a file includes only its own
floor and those below it, in quotes or in angle brackets (but the runtime's magnifier, which shows
the view classes it shares), and the libraries include one another without a circle. The common
library names nothing of the runtime, the runtime's core nothing of its windows (runtime/win/),
apart from the library's entry that wires both. The station code (nesting/station/) sits below both
stations and names neither; they name each other only through it. The station code's wings run one
way: its window wing on its cutting wing on its model, so the model and the cutting code build
without windows (and both model wings without the runtime's windows); the digitizing station's
wings the same way; only the nesting frame includes its header. The model wings call nothing of the
windows' or the drawing library and hold no device context. The members of a class are defined in
its folder, not in one above it: a model wing's not in a window wing, a cutting folder's not in
one above it. Every folder of the tree that holds sources is ruled (an unknown one fails); an
include names its header by path from the root, in the folders of tests too (only a resource
script names what it includes beside itself, where the resource compiler looks), never beside
the file, through a macro nor by a name only some target's include folder finds; what the
compiler does not read (comments, #if 0) is not an include. Every window and dialog procedure
handed to the system is guarded: the procedure bases of
common/WinProc.h, their Guarded wrappers, or OwnedDialog<T>::Proc of common/OwnedDialog.h (it
makes the dialog's object and hands every message to the dialog base's procedure). Dialogs and
pages answer through the dialog base's typed handlers: no switch over the message, no record read
out of an lParam (tools/check_dialogs.py, whose findings count here too)."""
import os, re, sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_dialogs  # noqa: E402

# Every folder of the tree that holds sources is ruled: it is one of these (the folder table of
# the README), or a folder of tests beside them; a folder that is neither fails, so that a new
# folder gets its place in the layers before it holds code. The benchmarks and the precompiled
# header's empty source sit above the product and include what they measure.
RULED = ('common', 'common/geom', 'runtime', 'runtime/lang', 'runtime/win', 'drivers', 'drivers/cutfile',
         'drivers/dxf', 'drivers/hpgl', 'drivers/material', 'drivers/offset', 'cutting', 'cutting/api',
         'cutting/dialogs', 'cutting/driver', 'cutting/models', 'cutting/output', 'materialdb', 'pieceeditor',
         'pieceeditor/editor', 'pieceeditor/frame', 'pieceeditor/res', 'pieceeditor/view', 'tablet', 'preview',
         'preview/core', 'nesting', 'nesting/nestomat', 'nesting/station', 'nesting/station/model',
         'nesting/station/cut', 'nesting/station/window', 'digitizing', 'digitizing/model', 'digitizing/cut',
         'digitizing/window', 'ordermanager', 'ordermanager/import', 'ordermanager/options', 'ordermanager/order',
         'bench', 'bench/native', 'cmake/pch')
SOURCE_KINDS = ('.h', '.hpp', '.cpp', '.c', '.rc', '.rci')


def tree_folders(root, with_tests=False):
    """(folder from the root, its files) of every folder of the tree: not the history, no build tree
    (a folder holding CMakeCache.txt) and, unless asked, no folder of tests."""
    for d, dirs, files in os.walk(root):
        dirs[:] = sorted(x for x in dirs if not x.startswith('.') and (with_tests or x != 'tests')
                         and not os.path.exists(os.path.join(d, x, 'CMakeCache.txt')))
        rel_dir = os.path.relpath(d, root).replace(os.sep, '/')
        yield ('' if rel_dir == '.' else rel_dir), sorted(files)

# What a guarded procedure looks like where it is handed over. An owned dialog's procedure hands
# every message to sv::DialogObject::Proc, the object it makes at WM_INITDIALOG included.
OWNED = r'\bOwnedDialog\s*<(?:[^<>]|<[^<>]*>)*>\s*::\s*Proc\b'
WRAPPED = re.compile(r'sv::(?:Guarded(?:Wnd|Dlg)Proc\s*<|DlgClassProc\s*<|\w+::(?:Property)?Proc\b)|' + OWNED)
PROC_DEF = re.compile(r'^[ \t]*(?:static\s+|inline\s+)?(?:LRESULT|INT_PTR|BOOL|UINT_PTR)\s+(?:CALLBACK|WINAPI|APIENTRY)\s+'
                      r'(?:[\w]+::)*(\w+)\s*\(\s*HWND\b[^)]*\)\s*\{', re.M)
GETTER_DEF = re.compile(r'^[ \t]*(?:static\s+|inline\s+)?(?:WNDPROC|DLGPROC)\s+(?:[\w]+::)*(\w+)\s*\(\s*\)\s*\{', re.M)
ALIAS_DEF = re.compile(r'(?:constexpr|const)\s+(?:WNDPROC|DLGPROC)\s+(\w+)\s*=\s*([^;]+);')
# The language library's dialog calls hand on the procedure their caller gave (checked there).
# So do the page describers of the cutting sheets and of the preview library: their callers hand
# them guarded procedures.
FORWARDERS = {('common/CLS_Language.cpp', 'procedure'), ('cutting/dialogs/DRV_O_Sheets.cpp', 'procedure'),
              ('preview/core/PreviewSettings.cpp', 'procedure')}
# Where a procedure is handed to the system, and which argument (0-based) it is.
HANDOVER = [
    (re.compile(r'\blpfnWndProc\s*=\s*([^;]+);'), None),
    (re.compile(r'\bpfnDlgProc\s*=\s*([^;]+);'), None),
    (re.compile(r'\blpfnHook\s*=\s*([^;]+);'), None),
    # A subclass procedure; putting back the saved one is the system's own procedure.
    (re.compile(r'\bSetWindowLongPtrA?\s*\('), 2),
    (re.compile(r'\b(?:DialogBox(?:Indirect)?(?:Param)?A?|CreateDialog(?:Indirect)?(?:Param)?A?)\s*\('), 3),
    (re.compile(r'\bLang(?:DialogBox|CreateDialog)(?:Indirect)?Param\s*\('), 2),
]


def body_of(text, start):
    """The body of the block whose '{' ends just before start."""
    return text[start:check_dialogs.block_end(text, start - 1) - 1]


def arguments(text, start):
    """The top-level arguments of the call whose '(' ends just before start, or None."""
    args, depth, k, cur = [], 1, start, ''
    while k < len(text):
        c = text[k]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                args.append(cur)
                return args
        if c == ',' and depth == 1:
            args.append(cur)
            cur = ''
        else:
            cur += c
        k += 1
    return None


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def check_procedures(root):
    sources = {}
    for folder, files in tree_folders(root):
        if folder not in RULED or folder.split('/')[0] in ('bench', 'cmake'):
            continue
        for f in files:
            if f.endswith(('.h', '.cpp')):
                rel = folder + '/' + f
                sources[rel] = strip_comments(open(os.path.join(root, rel), encoding='utf-8', errors='replace').read())
    # name -> [(file, guarded)]: a named procedure counts as guarded when its body hands the message
    # to a base or a wrapper; a getter or alias when what it gives is one.
    named = {}
    for rel, text in sources.items():
        for rx in (PROC_DEF, GETTER_DEF):
            for m in rx.finditer(text):
                body = body_of(text, m.end())
                returns = re.findall(r'\breturn\b([^;]*);', body)
                ok = bool(returns) and all(WRAPPED.search(r) or re.search(r'sv::GuardedCall\s*<', r) for r in returns)
                named.setdefault(m.group(1), []).append((rel, ok))
        for m in ALIAS_DEF.finditer(text):
            named.setdefault(m.group(1), []).append((rel, bool(WRAPPED.search(m.group(2)))))

    def guarded(rel, expr):
        # A wrapper that only adds to a procedure is as guarded as the procedure it wraps.
        expr = re.sub(r'sv::OnScreenDlgProc\s*<', ' ', expr)
        expr = re.sub(r'sv::(?:Guarded(?:Wnd|Dlg)Proc|DlgClassProc)\s*<[^<>]*>', ' @ ', expr)
        expr = re.sub(r'sv::\w+::(?:Property)?Proc\b', ' @ ', expr)
        expr = re.sub(OWNED, ' @ ', expr)
        verdicts = []
        for name in re.findall(r'[A-Za-z_]\w*', expr):
            defs = named.get(name)
            if not defs:
                continue  # not a procedure of this tree: a system one, a condition, a variable
            here = [ok for f, ok in defs if f == rel]
            verdicts.append(all(here) if here else all(ok for f, ok in defs))
        return all(verdicts) if verdicts else '@' in expr

    found = []
    for rel, text in sorted(sources.items()):
        if rel.startswith('common/WinProc.'):
            continue
        for rx, index in HANDOVER:
            for m in rx.finditer(text):
                if index is None:
                    expr = m.group(1)
                else:
                    args = arguments(text, m.end())
                    if not args or len(args) <= index:
                        continue  # a declaration or a macro of another shape
                    expr = args[index]
                    if re.fullmatch(r'\s*(?:DLGPROC|WNDPROC)\s+\w+\s*', expr):
                        continue  # the declaration of a forwarding function
                    if 'SetWindowLongPtr' in m.group(0):
                        if 'GWLP_WNDPROC' not in args[1] or not re.search(r'[A-Za-z_]\w*', expr):
                            continue
                        if not any(n in named for n in re.findall(r'[A-Za-z_]\w*', expr)) and not WRAPPED.search(expr):
                            continue  # a saved procedure put back
                if (rel, expr.strip()) in FORWARDERS:
                    continue
                if not guarded(rel, expr):
                    line = text.count('\n', 0, m.start()) + 1
                    found.append(f'{rel}:{line}: hands over an unguarded procedure: {" ".join(expr.split())}')
    return found


# The model wings of both stations know no window: they call nothing of the windows' or the
# drawing library (user32, gdi32) and hold no device context or drawing object; what they tell a
# window goes through the session events the window wing installs.
MODEL_WINGS = ('nesting/station/model/', 'digitizing/model/')
USER_GDI = frozenset(line.strip() for line in open(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                               'check_layers_user_gdi.txt'))
                     if line.strip() and not line.startswith('#'))
# The rectangle arithmetic of the windows library touches no window and no display.
RECT_ARITHMETIC = {'CopyRect', 'EqualRect', 'InflateRect', 'IntersectRect', 'IsRectEmpty', 'OffsetRect', 'PtInRect',
                   'SetRect', 'SetRectEmpty', 'SubtractRect', 'UnionRect'}
DRAWING_TYPES = re.compile(r'\b(?:HDC|HGDIOBJ|HPEN|HBRUSH|HFONT|HBITMAP|HRGN|HPALETTE|PAINTSTRUCT|LPPAINTSTRUCT)\b|'
                           r'\bsv::Scoped(?:GetDC|Paint|Select|SaveDC|CreatedDC|Gdi|Pen|Brush|Font|Bitmap|Rgn|'
                           r'WaitCursor|Menu)\b')
NAME_CALL = re.compile(r'\b([A-Za-z_]\w*)\s*\(')
# Words before a name that make it a call, not a declaration.
CALL_WORDS = {'return', 'else', 'case', 'throw', 'do', 'and', 'or', 'not', 'co_return', 'new', 'delete', 'sizeof'}


def strip_strings(text):
    return re.sub(r"\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", '""', text)


def windows_calls(text):
    """(offset, name) of every call of a function of the windows' or the drawing library: a name of
    theirs called bare or as ::Name, not a member (a.Name, p->Name, Class::Name) nor a declaration
    (a type before the name)."""
    for m in NAME_CALL.finditer(text):
        name = m.group(1)
        if name not in USER_GDI or name in RECT_ARITHMETIC:
            continue
        before = text[:m.start()].rstrip()
        if before.endswith(('.', '->')):
            continue
        if before.endswith('::'):
            qualifier = before[:-2].rstrip()
            if qualifier and (qualifier[-1].isalnum() or qualifier[-1] in '_>'):
                continue
            yield m.start(), name
            continue
        word = re.search(r'([A-Za-z_]\w*)\s*[*&]*$', before)
        if word and word.group(1) not in CALL_WORDS and before[-1:] != ')':
            continue  # a declaration or definition of a function of that name
        yield m.start(), name


# The classes of a lower folder have their members defined in it: a member of a model wing's
# class defined in a window wing would make the model link only with the windows, one of the
# cutting driver base's defined in the dialogs would leave a declaration below its body. (The
# folder of the classes, the folders above it that define none of their members; each cutting
# folder's classes also against the cutting folders above it.)
MEMBER_HOMES = [('nesting/station/model/', ('nesting/station/window/', 'digitizing/window/')),
                ('digitizing/model/', ('digitizing/window/',))]
CLASS_DEF = re.compile(r'\b(?:class|struct)\s+([A-Za-z_]\w*)(?:\s+final)?\s*(?::(?!:)[^;{]*)?\{')
AFTER_PARAMETERS = re.compile(r'\s*(?:const\b\s*)?(?:noexcept\b\s*)?(?:override\b\s*)?(?:->[^{;]*)?(?:\{|:(?!:))')


def members_above(root):
    """Every definition of a member of a lower folder's class (Class::Name(...) { or a
    constructor's ':') at the head of a line of a source of a folder above it; calls and
    declarations are not."""
    found = []
    for home, above in MEMBER_HOMES + [(folder, CUTTING[:n]) for n, folder in enumerate(CUTTING) if n]:
        classes = set()
        base = os.path.join(root, home)
        for f in sorted(os.listdir(base)) if os.path.isdir(base) else ():
            if f.endswith(('.h', '.hpp')):
                classes |= set(CLASS_DEF.findall(strip_comments(open(os.path.join(base, f), encoding='utf-8',
                                                                     errors='replace').read())))
        if not classes:
            continue
        definition = re.compile(r'^[^\n;{}#()=?]*?\b(' + '|'.join(sorted(classes)) +
                                r')\s*::\s*(~?\w+|operator[^(\n]*?)\s*\(', re.M)
        for folder in above:
            for d, dirs, files in os.walk(os.path.join(root, folder)):
                dirs[:] = [x for x in dirs if x != 'tests']
                for f in sorted(files):
                    if not f.endswith(('.h', '.hpp', '.cpp', '.c')):
                        continue
                    rel = os.path.relpath(os.path.join(d, f), root).replace(os.sep, '/')
                    text = strip_strings(strip_comments(open(os.path.join(d, f), encoding='utf-8',
                                                             errors='replace').read()))
                    for m in definition.finditer(text):
                        depth, k = 1, m.end()  # past the parameters' ')'
                        while depth and k < len(text):
                            depth += {'(': 1, ')': -1}.get(text[k], 0)
                            k += 1
                        member = f'{m.group(1)}::{m.group(2)}'
                        if not depth and AFTER_PARAMETERS.match(text, k):
                            found.append(f'{rel}:{text.count(chr(10), 0, m.start()) + 1}: defines {member} of '
                                         f'{home}, a lower folder')
    return found


def check_model_wings(root):
    found = members_above(root)
    for wing in MODEL_WINGS:
        for d, dirs, files in os.walk(os.path.join(root, wing)):
            dirs[:] = [x for x in dirs if x != 'tests']
            for f in sorted(files):
                if not f.endswith(('.h', '.cpp', '.c')):
                    continue
                rel = os.path.relpath(os.path.join(d, f), root).replace(os.sep, '/')
                text = strip_strings(strip_comments(open(os.path.join(d, f), encoding='utf-8', errors='replace').read()))
                for at, name in windows_calls(text):
                    found.append(f'{rel}:{text.count(chr(10), 0, at) + 1}: calls {name} of the windows in a model wing')
                for m in DRAWING_TYPES.finditer(text):
                    found.append(f'{rel}:{text.count(chr(10), 0, m.start()) + 1}: draws ({m.group(0)}) in a model wing')
    return found


root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
inc = re.compile(r'^[ \t]*#[ \t]*include\b[ \t]*(?:"([^"]+)"|<([^>]+)>|(.*))', re.M)
CONDITION = re.compile(r'^[ \t]*#[ \t]*(if|ifdef|ifndef|elif|else|endif)\b(.*)$')


def active_text(text):
    """The text the compiler reads: comments blanked and the lines under #if 0 (up to its #else or
    #endif) left out, the lines kept where they are."""
    text = re.sub(r'/\*.*?\*/', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text, flags=re.S)
    text = re.sub(r'//[^\n]*', '', text)
    out, stack = [], []  # per open #if: whether its lines are dropped
    for line in text.split('\n'):
        m = CONDITION.match(line)
        dropped = any(stack)
        if m:
            kind, rest = m.group(1), m.group(2).strip()
            if kind in ('if', 'ifdef', 'ifndef'):
                stack.append(kind == 'if' and rest in ('0', '(0)'))
            elif kind in ('elif', 'else') and stack:
                # The other branch of an #if 0 is read; the one after a read branch is left to the
                # compiler, as every other condition.
                stack[-1] = False if stack[-1] else stack[-1]
            elif kind == 'endif' and stack:
                stack.pop()
            out.append(line)
            continue
        out.append('' if dropped else line)
    return '\n'.join(out)


def tree_tails(root):
    """Every path of the tree's sources by each tail of it ('OM_App.h', 'import/Import.h')."""
    tails = {}
    for folder, files in tree_folders(root, with_tests=True):
        for f in files:
            if f.endswith(SOURCE_KINDS):
                parts = (folder + '/' + f if folder else f).split('/')
                for k in range(1, len(parts)):
                    tails.setdefault('/'.join(parts[k:]), set()).add('/'.join(parts))
    return tails


TAILS = tree_tails(root)


def includes(text, rel_dir, wrong=None, script=False):
    """(the include as written, the path from the source root it names) of every include the
    compiler reads. A quoted name is looked for beside the file first, then from the source root; a
    name in angle brackets from the source root alone (the root is on the include path, and no
    folder of a module is). An include through a macro, a quoted name found beside the file (but
    in a resource script) and a name of the tree that neither finds (one only an include folder
    of some target would find) go to wrong, as (shown, why)."""
    for m in inc.finditer(active_text(text)):
        if m.group(3) is not None:
            if wrong is not None:
                wrong.append((m.group(3).strip(), 'through a macro: an include names its header itself'))
            continue
        quoted = m.group(1) is not None
        name = m.group(1) if quoted else m.group(2)
        shown = f'"{name}"' if quoted else f'<{name}>'
        beside = os.path.normpath(os.path.join(rel_dir, name)).replace(os.sep, '/')
        if quoted and (name.startswith('.') or os.path.exists(os.path.join(root, beside))):
            target = beside
            if not script and wrong is not None:
                wrong.append((shown, 'beside the file: includes go by path from the root'))
        else:
            target = os.path.normpath(name).replace(os.sep, '/')
            if not os.path.exists(os.path.join(root, target)) and target in TAILS and wrong is not None:
                wrong.append((shown, 'by a folder of its own: includes go by path from the root'))
        yield shown, target


# The floors of the product, from the bottom (the folder table of the README): a file includes
# only its own floor and those below it. The automatic nesting library sits among the libraries,
# the nesting station's other code on the stations' floor.
FLOORS = [
    ('common', ('common/',)),
    ('runtime', ('runtime/',)),
    ('drivers', ('drivers/',)),
    ('libraries', ('cutting/', 'materialdb/', 'pieceeditor/', 'tablet/', 'preview/', 'nesting/nestomat/')),
    ('stations', ('nesting/', 'digitizing/')),
    ('order manager', ('ordermanager/',)),
]
# What crosses a floor upwards: the runtime's magnifier shows the piece editor's view classes,
# which the runtime library compiles in itself (pieceeditor/view is the view library the runtime,
# the cutting interface and the order manager share).
FLOOR_EXCEPTIONS = {('runtime/win/MagKUK.h', 'pieceeditor/view/')}


def floor_of(path):
    """(floor number, the module's folder) of a path of the tree; None outside the product."""
    best = None
    for n, (_, folders) in enumerate(FLOORS):
        for f in folders:
            if path.startswith(f) and (best is None or len(f) > len(best[1])):
                best = (n, f)
    return best


# The libraries of the libraries' floor may include one another, but one way: no circle.
LIBRARIES = FLOORS[3][1]
# (files the rule holds for, forbidden include prefix, files or folders (ending in '/') allowed to
# cross, included prefixes the rule leaves out)
rules = [
    ('runtime/', 'runtime/win/', ('runtime/YRDLLMain.cpp', 'runtime/win/'), ()),
]
# The stations' floor: the station code (nesting/station/) sits below both stations and names
# neither; the digitizing station reaches the nesting station's code only there, and the nesting
# station names nothing of the digitizing station.
STATION = 'nesting/station/'
rules += [
    (STATION, 'digitizing/', (), ()),
    (STATION, 'nesting/', (), (STATION, 'nesting/nestomat/')),
    ('digitizing/', 'nesting/', (), (STATION, 'nesting/nestomat/')),
    ('nesting/', 'digitizing/', (), ()),
]
# The station code's wings: the model knows neither the cutting wing nor the windows, the cutting
# wing no window. The model shows no window of the runtime either: what it tells or asks the
# operator goes through the session events the window wing answers.
rules += [
    (STATION + 'model/', STATION + 'cut/', (), ()),
    (STATION + 'model/', STATION + 'window/', (), ()),
    (STATION + 'cut/', STATION + 'window/', (), ()),
    (STATION + 'model/', 'runtime/win/', (), ()),
]
# The nesting frame is the top of its wing: the windows below it reach it through the session's
# window half and share its ids through a header of their own, so only the frame includes its
# header (from anywhere in the tree).
rules.append(('', STATION + 'window/HN_NestFrame.h',
              (STATION + 'window/HN_NestFrame.cpp', STATION + 'window/HN_NestFrame.h'), ()))
# The digitizing station's wings run the same way, and each of its wings sits on the same or a
# lower wing of the station code it shares.
DIGIT = 'digitizing/'
rules += [
    (DIGIT + 'model/', DIGIT + 'cut/', (), ()),
    (DIGIT + 'model/', DIGIT + 'window/', (), ()),
    (DIGIT + 'cut/', DIGIT + 'window/', (), ()),
    (DIGIT + 'model/', STATION + 'cut/', (), ()),
    (DIGIT + 'model/', STATION + 'window/', (), ()),
    (DIGIT + 'cut/', STATION + 'window/', (), ()),
    (DIGIT + 'model/', 'runtime/win/', (), ()),
]
# The cutting library's folders stand one on the other: the interface (api/, with its exported
# header) runs the dialogs, the dialogs show the settings of a driver, the models are drivers of
# the driver base, and the driver base writes into the output channels. A folder includes only its
# own and those below it, so the drivers know neither the interface's class nor its other files
# (what both hand on lives in the driver's records), and the output knows no driver. The
# library's entry (SVCaMain.cpp) sits above them all.
CUTTING = ['cutting/api/', 'cutting/dialogs/', 'cutting/models/', 'cutting/driver/', 'cutting/output/']
CUTTING_AT = {'cutting/DRV_O_DERODA.h': 0}
for n, folder in enumerate(CUTTING):
    rules += [(folder, above, (), ()) for above in CUTTING[:n] + [h for h, at in CUTTING_AT.items() if at < n]]


def allowed_by(rel, allowed):
    return any(rel == a or (a.endswith('/') and rel.startswith(a)) for a in allowed)


bad = []
library_arrows = {}
for rel_dir, files in tree_folders(root, with_tests=True):
    if 'tests' in rel_dir.split('/'):
        # A folder of tests stands above what it tests and is in no floor, but its includes go by
        # path from the root as everywhere (its own headers too).
        for f in files:
            if f.endswith(('.h', '.hpp', '.cpp', '.c')):
                rel = rel_dir + '/' + f
                wrong = []
                for _ in includes(open(os.path.join(root, rel), encoding='utf-8', errors='replace').read(), rel_dir,
                                  wrong):
                    pass
                bad += [f'{rel}: includes {shown} {why}' for shown, why in wrong]
        continue
    if rel_dir not in RULED:
        if any(f.endswith(SOURCE_KINDS) for f in files):
            bad.append(f'{rel_dir or "."}/: a folder the layers do not rule')
        continue
    for f in files:
        if not f.endswith(('.h', '.cpp', '.c', '.rc')):
            continue
        rel = rel_dir + '/' + f
        here = floor_of(rel)
        text = open(os.path.join(root, rel), encoding='utf-8', errors='replace').read()
        wrong = []
        for shown, target in includes(text, rel_dir, wrong, script=f.endswith('.rc')):
            there = floor_of(target)
            if there is None:
                continue  # a system header
            crossing = False
            if here and there[0] > here[0] and not any(
                    rel == a and target.startswith(b) for a, b in FLOOR_EXCEPTIONS):
                crossing = True
            for source, prefix, allowed, left_out in rules:
                if (rel.startswith(source) and target.startswith(prefix) and not allowed_by(rel, allowed)
                        and not any(target.startswith(x) for x in left_out)):
                    crossing = True
            if crossing:
                bad.append(f'{rel}: includes {shown}')
            if here and here[1] in LIBRARIES and there[1] in LIBRARIES and here[1] != there[1]:
                library_arrows.setdefault(here[1], set()).add(there[1])
        bad += [f'{rel}: includes {shown} {why}' for shown, why in wrong]


def rings(arrows):
    """The strongly connected sets of more than one node (Tarjan's search), each sorted."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(arrows.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            ring = []
            while True:
                w = stack.pop()
                on.discard(w)
                ring.append(w)
                if w == v:
                    break
            if len(ring) > 1:
                found.append(sorted(ring))

    nodes = set(arrows) | {w for ws in arrows.values() for w in ws}
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return found


for ring in rings(library_arrows):
    bad.append('libraries: include circle among ' + ', '.join(x.rstrip('/') for x in ring))
# Inside each wing of both stations, and inside each of the cutting library's folders, the files
# stand in an order: a module (a header with the source of the same name) includes only those
# below it, so no include runs in a circle.
ORDERED = ('nesting/station/model', 'nesting/station/window', 'nesting/station/cut', 'digitizing/model', 'digitizing/cut',
           'digitizing/window', 'cutting/api', 'cutting/dialogs', 'cutting/models', 'cutting/driver', 'cutting/output')


def circles(root, folder):
    base = os.path.join(root, folder)
    if not os.path.isdir(base):
        return []
    names = [f for f in os.listdir(base) if f.endswith(('.h', '.cpp'))]
    headers = {os.path.splitext(f)[0] for f in names if f.endswith('.h')}
    arrows = {}
    for f in names:
        stem = os.path.splitext(f)[0]
        text = open(os.path.join(base, f), encoding='utf-8', errors='replace').read()
        for _, target in includes(text, folder):
            where, name = os.path.split(target)
            other = os.path.splitext(name)[0]
            if where == folder and name.endswith('.h') and other in headers and other != stem:
                arrows.setdefault(stem, set()).add(other)
    return [f'{folder}: include circle among {", ".join(ring)}' for ring in rings(arrows)]


for folder in ORDERED:
    bad += circles(root, folder)
# Process-heap blocks are taken through common/SvHeap alone, so its fault injection reaches
# every failure path.
heap = re.compile(r'HeapAlloc\(\s*GetProcessHeap\(\)')
for folder, files in tree_folders(root, with_tests=True):
    if folder.split('/')[0] in ('tests', 'tools', 'cmake', ''):
        continue
    for f in files:
        if not f.endswith(('.h', '.cpp', '.c')):
            continue
        rel = folder + '/' + f
        if rel.startswith('common/SvHeap.'):
            continue
        text = open(os.path.join(root, rel), encoding='utf-8', errors='replace').read()
        if heap.search(text):
            bad.append(f'{rel}: takes process-heap memory past common/SvHeap')
# The language library's three shared string buffers are for callers outside the system: its
# own code keeps its strings (LangText, LangString), so that none points into a buffer that has
# been handed out again.
shared_string = re.compile(r'\bLangLoadString\s*\(')
for folder, files in tree_folders(root):
    if folder.split('/')[0] in ('tests', 'tools', 'cmake', ''):
        continue
    for f in files:
        rel = folder + '/' + f
        if not f.endswith(('.h', '.cpp', '.c')) or rel.startswith('common/CLS_Language.'):
            continue
        text = strip_strings(strip_comments(open(os.path.join(root, rel), encoding='utf-8', errors='replace').read()))
        for m in shared_string.finditer(text):
            bad.append(f'{rel}:{text.count(chr(10), 0, m.start()) + 1}: holds a string of the shared buffers '
                       '(LangLoadString): keep it (LangText, LangString)')
bad += check_procedures(root)
# Dialogs and pages take their messages through the dialog base's typed handlers.
bad += check_dialogs.check(root)
bad += check_model_wings(root)
for b in bad:
    print(b)
print('layers: ' + ('%d crossing(s) against the layers' % len(bad) if bad else 'clean'))
sys.exit(1 if bad else 0)
