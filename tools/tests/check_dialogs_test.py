#!/usr/bin/env python3
"""The dialog checker on small trees: each case writes a few files and names the findings the
checker must print (none: the tree is clean). The layer checker runs it too."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
CHECKER = os.path.join(TOOLS, 'check_dialogs.py')
LAYERS = os.path.join(TOOLS, 'check_layers.py')

SWITCH_CLASS = '''
class Base : public sv::DialogObject {};
class Mid : public Base {};
class Box : public Mid {
protected:
    INT_PTR OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_USER:
            return TRUE;
        }
        return Mid::OnUserMessage(msg, wParam, lParam);
    }
};
'''
OUT_OF_CLASS = '''
class Page : public sv::PropertyPage {
protected:
    INT_PTR OnUserMessage(UINT message, WPARAM, LPARAM lParam) override;
};
INT_PTR Page::OnUserMessage(UINT message, WPARAM, LPARAM lParam)
{
    switch ( message ) {
    default:
        return FALSE;
    }
}
'''
TYPED = '''
class Good : public sv::RecordDialog<Rec> {
protected:
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        switch (id) {
        case IDOK:
            return TRUE;
        }
        return FALSE;
    }
    bool OnDrawItem(int, const DRAWITEMSTRUCT& item) override { return item.CtlID == 3; }
    INT_PTR OnNotify(NMHDR* h) override { return h->code == 0; }
    // switch (msg) in a comment is no switch
};
'''
DLGPROC_BY_TYPE = '''
INT_PTR CALLBACK PickProc(HWND d, UINT uMsg, WPARAM w, LPARAM lp)
{
    switch (uMsg) {
    case WM_INITDIALOG: {
        State* s = reinterpret_cast<State*>(lp);
        State* t = (State*)lp;
        return s == t;
    }
    }
    return FALSE;
}
'''
BODY = '''
LRESULT CALLBACK NameBody(HWND d, UINT msg, WPARAM w, LPARAM l)
{
    switch (msg) {
    case WM_INITDIALOG:
        g_name = reinterpret_cast<char*>(l);
        return TRUE;
    }
    return sv::DlgDefProc(d, msg, w, l);
}
INT_PTR Open(HWND o) { return LangDialogBoxParam("NAME", o, sv::DlgClassProc<NameBody>, 0); }
'''
SHARED = '''
INT_PTR PagesMessage(HWND page, State* s, UINT msg, WPARAM wParam)
{
    switch (msg) {
    default:
        return FALSE;
    }
}
class OnePage : public sv::PropertyPage {
protected:
    INT_PTR OnUserMessage(UINT msg, WPARAM wParam, LPARAM) override { return PagesMessage(m_hDlg, &m_s, msg, wParam); }
    State m_s;
};
'''
RECORD_CASTS = '''
class Made : public sv::DialogObject {
public:
    explicit Made(LPARAM p) : m_s(reinterpret_cast<State*>(p)) {}
    INT_PTR OnUserMessage(UINT msg, WPARAM, LPARAM lParam) override
    {
        m_s = static_cast<State*>(Edited(lParam));
        const auto* page = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        auto* help = reinterpret_cast<HELPINFO*>(lParam);
        m_s = reinterpret_cast<State*>(page->lParam);
        return help != nullptr;
    }
    State* m_s;
};
class Typed : public sv::DialogObject {
public:
    explicit Typed(State* s) : m_s(s) {}
    State* m_s;
};
INT_PTR CALLBACK TypedProc(HWND d, UINT m, WPARAM w, LPARAM l) { return OwnedDialog<Typed, State>::Proc(d, m, w, l); }
'''
WINDOWS = '''
class Pane : public sv::WindowObject {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            m_s = reinterpret_cast<State*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
            return 0;
        }
        return Default(msg, wParam, lParam);
    }
};
LRESULT CALLBACK FrameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_USER:
        return reinterpret_cast<State*>(lp)->n;
    }
    return DefWindowProcA(w, msg, wp, lp);
}
void Register() { WNDCLASSA wc{}; wc.lpfnWndProc = sv::GuardedWndProc<FrameProc>; }
'''
BASE = '''
INT_PTR DialogObject::DialogRoute(DialogObject& d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return d.OnInit();
    }
    return FALSE;
}
'''

# (name, {path: text}, [the findings]; none: clean)
CASES = [
    ('a switch in a class two steps below the dialog base',
     {'tablet/Box.cpp': SWITCH_CLASS}, ['tablet/Box.cpp:8: Box::OnUserMessage switches over the message (msg)']),
    ('a page\'s member defined out of its class', {'preview/P.cpp': OUT_OF_CLASS},
     ['preview/P.cpp:8: Page::OnUserMessage switches over the message (message)']),
    ('typed handlers, a switch over the command and the system\'s own records', {'runtime/G.cpp': TYPED}, []),
    ('a dialog procedure by its type, and its record read from the lParam twice',
     {'materialdb/D.cpp': DLGPROC_BY_TYPE},
     ['materialdb/D.cpp:4: PickProc switches over the message (uMsg)',
      'materialdb/D.cpp:6: PickProc casts lp to its state (State*)',
      'materialdb/D.cpp:7: PickProc casts lp to its state (State*)']),
    ('a body handed to the dialog-class wrapper', {'nesting/N.cpp': BODY},
     ['nesting/N.cpp:4: NameBody switches over the message (msg)',
      'nesting/N.cpp:6: NameBody casts l to its state (char*)']),
    ('a message function that pages share', {'cutting/S.cpp': SHARED},
     ['cutting/S.cpp:4: PagesMessage switches over the message (msg)']),
    ('a record read from the parameter in a constructor or through a call; an owned dialog over its record',
     {'tablet/M.cpp': RECORD_CASTS},
     ['tablet/M.cpp:4: Made::Made casts p to its state (State*)',
      'tablet/M.cpp:7: Made::OnUserMessage casts lParam to its state (State*)']),
    ('plain windows are not dialogs', {'ordermanager/W.cpp': WINDOWS}, []),
    ('the dialog base\'s own dispatch, and the tests', {'common/WinProc.cpp': BASE, 'tablet/tests/T.cpp': BODY}, []),
]


def write(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)


def run(checker, files, summary):
    with tempfile.TemporaryDirectory() as root:
        write(root, files)
        r = subprocess.run([sys.executable, checker, root], capture_output=True, text=True)
        return r.returncode, [line for line in r.stdout.splitlines() if not line.startswith(summary)]


class CheckDialogs(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name):
                code, lines = run(CHECKER, files, 'dialogs: ')
                self.assertEqual(sorted(lines), sorted(expected))
                self.assertEqual(code, 1 if expected else 0)

    def test_the_layer_check_runs_it(self):
        code, lines = run(LAYERS, {'tablet/Box.cpp': SWITCH_CLASS}, 'layers: ')
        self.assertEqual(lines, ['tablet/Box.cpp:8: Box::OnUserMessage switches over the message (msg)'])
        self.assertEqual(code, 1)


if __name__ == '__main__':
    unittest.main()
