#!/usr/bin/env python3
"""The layer checker on small trees: each case writes a few files and says which of them the
checker must name (and with what), or that the tree is clean."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'check_layers.py')

PLAIN_PROC = '''
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(w, m, wp, lp);
}
'''
PLAIN_DLG = '''
INT_PTR CALLBACK PlainDlg(HWND d, UINT m, WPARAM, LPARAM)
{
    return m == WM_INITDIALOG;
}
'''
FORWARDER = '''
LRESULT CALLBACK NamedProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return sv::GuardedWndProc<PlainProc>(w, m, wp, lp);
}
'''

# (name, {path: text}, [expected fragments of the lines the checker prints]; none: clean)
CASES = [
    ('runtime names a station', {'runtime/Core.cpp': '#include "nesting/station/model/HN_Module.h"\n'},
     ['runtime/Core.cpp: includes "nesting/station/model/HN_Module.h"']),
    ('runtime names the order manager from its windows',
     {'runtime/win/Box.cpp': '#include "ordermanager/OM_App.h"\n'},
     ['runtime/win/Box.cpp: includes "ordermanager/OM_App.h"']),
    ('the magnifier view may name the view classes',
     {'runtime/win/MagKUK.h': '#include "pieceeditor/view/KUKUC.h"\n'}, []),
    ('a station may name the runtime', {'nesting/A.cpp': '#include "runtime/Log.h"\n'}, []),
    ('a plain window procedure registered as it is',
     {'ordermanager/W.cpp': PLAIN_PROC + 'void R() { WNDCLASSA wc{}; wc.lpfnWndProc = PlainProc; }\n'},
     ['ordermanager/W.cpp:6: hands over an unguarded procedure: PlainProc']),
    ('a plain window procedure registered through the wrapper',
     {'ordermanager/W.cpp': PLAIN_PROC + 'void R() { WNDCLASSA wc{}; wc.lpfnWndProc = sv::GuardedWndProc<PlainProc>; }\n'},
     []),
    ('a named procedure that hands every message to the wrapper',
     {'ordermanager/W.cpp': PLAIN_PROC + FORWARDER + 'void R() { WNDCLASSA wc{}; wc.lpfnWndProc = NamedProc; }\n'},
     []),
    ('the window base',
     {'tablet/W.cpp': 'void R() { WNDCLASSA wc{}; wc.lpfnWndProc = sv::WindowObject::Proc; }\n'}, []),
    ('a plain dialog procedure in a call that spans lines',
     {'cutting/D.cpp': PLAIN_DLG + 'void S(HWND o)\n{\n    DialogBoxParamA(nullptr, "X", o,\n'
                                   '                    PlainDlg, 0);\n}\n'},
     ['cutting/D.cpp:8: hands over an unguarded procedure: PlainDlg']),
    ('dialogs through the language library: base, wrapper, body wrapper and a plain one',
     {'materialdb/D.cpp': PLAIN_DLG +
      'void S(HWND o, void* p)\n{\n'
      '    LangDialogBoxParam("A", o, sv::DialogObject::Proc, LPARAM(p));\n'
      '    LangDialogBoxParam("B", o, sv::GuardedDlgProc<PlainDlg>, 0);\n'
      '    LangCreateDialogParam("C", o, sv::DlgClassProc<Body>, 0);\n'
      '    LangDialogBoxParam("D", o, &PlainDlg, 0);\n}\n'},
     ['materialdb/D.cpp:11: hands over an unguarded procedure: &PlainDlg']),
    ('the on-screen wrapper is as guarded as what it wraps',
     {'cutting/O.cpp': PLAIN_DLG + 'void S(HWND o)\n{\n'
                                   '    DialogBoxParamA(nullptr, "A", o, sv::OnScreenDlgProc<sv::GuardedDlgProc<PlainDlg>>, 0);\n'
                                   '    DialogBoxParamA(nullptr, "B", o, sv::OnScreenDlgProc<PlainDlg>, 0);\n}\n'},
     ['cutting/O.cpp:9: hands over an unguarded procedure: sv::OnScreenDlgProc<PlainDlg>']),
    ('a property page handed over as it is',
     {'preview/P.cpp': PLAIN_DLG + 'void P() { PROPSHEETPAGEA p{}; p.pfnDlgProc = PlainDlg; }\n'},
     ['preview/P.cpp:6: hands over an unguarded procedure: PlainDlg']),
    ('a subclass: plain, wrapped, and the saved procedure put back',
     {'nesting/L.cpp': PLAIN_PROC +
      'WNDPROC g_old;\nvoid Sub(HWND l)\n{\n'
      '    SetWindowLongPtrA(l, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PlainProc));\n'
      '    SetWindowLongPtrA(l, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sv::GuardedWndProc<PlainProc>));\n'
      '    SetWindowLongPtrA(l, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_old));\n'
      '    SetWindowLongPtrA(l, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(PlainProc));\n}\n'},
     ['nesting/L.cpp:9: hands over an unguarded procedure: reinterpret_cast<LONG_PTR>(PlainProc)']),
    ('a procedure in a comment is not handed over',
     {'ordermanager/C.cpp': PLAIN_PROC + '// wc.lpfnWndProc = PlainProc;\n'}, []),
    ('the station wings: downward includes, by root path',
     {'nesting/station/window/F.cpp': '#include "nesting/station/cut/C.h"\n#include "nesting/station/model/M.h"\n'
                                      '#include "nesting/station/window/F.h"\n',
      'nesting/station/window/F.h': '', 'nesting/station/cut/C.h': '#include "nesting/station/model/M.h"\n',
      'nesting/station/cut/C.cpp': '#include "nesting/station/cut/C.h"\n#include <nesting/station/model/M.h>\n',
      'nesting/station/model/M.h': '#include "common/Points.h"\n#include "runtime/Log.h"\n'
                                   '#include "drivers/material/DRV_Material.h"\n'}, []),
    ('the station wings: a planted wrong-way include of each kind',
     {'nesting/station/model/M.cpp': '#include "nesting/station/model/M.h"\n#include "nesting/station/window/F.h"\n',
      'nesting/station/model/M.h': '#include "nesting/station/cut/C.h"\n',
      'nesting/station/cut/C.h': '',
      'nesting/station/cut/C.cpp': '#include "nesting/station/cut/C.h"\n#include <nesting/station/window/F.h>\n',
      'nesting/station/window/F.h': '',
      'nesting/station/window/F.cpp': '#include "nesting/station/window/F.h"\n'},
     ['nesting/station/model/M.cpp: includes "nesting/station/window/F.h"',
      'nesting/station/model/M.h: includes "nesting/station/cut/C.h"',
      'nesting/station/cut/C.cpp: includes <nesting/station/window/F.h>']),
    ('the nesting frame\'s header: the frame alone includes it, the others take the ids\' header',
     {'nesting/station/window/HN_NestFrame.h': '#include "nesting/station/window/HN_FrameIds.h"\n',
      'nesting/station/window/HN_NestFrame.cpp': '#include "nesting/station/window/HN_NestFrame.h"\n'
                                                 '#include "nesting/station/window/HN_Keys.h"\n',
      'nesting/station/window/HN_FrameIds.h': '',
      'nesting/station/window/HN_Keys.h': '#include "nesting/station/window/HN_FrameIds.h"\n',
      'nesting/station/window/HN_Keys.cpp': '#include "nesting/station/window/HN_Keys.h"\n'
                                            '#include <nesting/station/window/HN_FrameIds.h>\n'},
     []),
    ('the nesting frame\'s header: a planted include from below, from a header and from a source',
     {'nesting/station/window/HN_NestFrame.h': '',
      'nesting/station/window/HN_NestFrame.cpp': '#include "nesting/station/window/HN_NestFrame.h"\n',
      'nesting/station/window/HN_Keys.h': '#include "nesting/station/window/HN_NestFrame.h"\n',
      'nesting/station/window/HN_Mouse.cpp': '#include "nesting/station/window/HN_NestFrame.h"\n'},
     ['nesting/station/window/HN_Keys.h: includes "nesting/station/window/HN_NestFrame.h"',
      'nesting/station/window/HN_Mouse.cpp: includes "nesting/station/window/HN_NestFrame.h"']),
    ('the digitizing wings: downward includes, into their own wings and the station code\'s',
     {'digitizing/window/W.cpp': '#include "digitizing/cut/C.h"\n#include "digitizing/model/M.h"\n'
                                 '#include "nesting/station/window/F.h"\n',
      'digitizing/cut/C.cpp': '#include "digitizing/model/M.h"\n#include "nesting/station/cut/C.h"\n',
      'digitizing/model/M.cpp': '#include "nesting/station/model/M.h"\n#include "digitizing/HandDgtArea.h"\n'},
     []),
    ('the digitizing wings: a planted wrong-way include of each kind',
     {'digitizing/model/M.cpp': '#include "digitizing/window/W.h"\n#include "nesting/station/cut/C.h"\n',
      'digitizing/model/M.h': '#include "digitizing/cut/C.h"\n#include "nesting/station/window/F.h"\n',
      'digitizing/cut/C.cpp': '#include "digitizing/window/W.h"\n#include "nesting/station/window/F.h"\n'},
     ['digitizing/model/M.cpp: includes "digitizing/window/W.h"',
      'digitizing/model/M.cpp: includes "nesting/station/cut/C.h"',
      'digitizing/model/M.h: includes "digitizing/cut/C.h"',
      'digitizing/model/M.h: includes "nesting/station/window/F.h"',
      'digitizing/cut/C.cpp: includes "digitizing/window/W.h"',
      'digitizing/cut/C.cpp: includes "nesting/station/window/F.h"']),
    ('the cutting interface on its driver base: the interface includes the driver, the driver its records',
     {'cutting/DRV_O_DERODA.h': '#include "cutting/driver/DRV_O_Records.h"\n',
      'cutting/api/DRV_O_DERODA.cpp': '#include "cutting/DRV_O_DERODA.h"\n#include "cutting/driver/DRV_O_Father.h"\n',
      'cutting/driver/DRV_O_Father.h': '#include "cutting/driver/DRV_O_Records.h"\n#include "cutting/driver/DRV_O_Jobs.h"\n',
      'cutting/driver/DRV_O_Records.h': ''}, []),
    ('the cutting interface on its driver base: a planted include of the interface from the driver',
     {'cutting/DRV_O_DERODA.h': '',
      'cutting/api/DRV_O_VCDNumbers.h': '',
      'cutting/driver/DRV_O_Father.h': '#include "cutting/DRV_O_DERODA.h"\n',
      'cutting/driver/DRV_O_Jobs.cpp': '#include "cutting/api/DRV_O_VCDNumbers.h"\n'},
     ['cutting/driver/DRV_O_Father.h: includes "cutting/DRV_O_DERODA.h"',
      'cutting/driver/DRV_O_Jobs.cpp: includes "cutting/api/DRV_O_VCDNumbers.h"']),
    ('the cutting library\'s folders downward: the interface on its dialogs, the dialogs on the models, the models '
     'on the driver base, the driver base on the output; the library\'s entry on all of them',
     {'cutting/SVCaMain.cpp': '#include "cutting/api/DRV_O_Factory.h"\n#include "cutting/DRV_O_DERODA.h"\n',
      'cutting/DRV_O_DERODA.h': '#include "cutting/driver/DRV_O_Records.h"\n',
      'cutting/api/DRV_O_ChooseDialog.cpp': '#include "cutting/DRV_O_DERODA.h"\n#include "cutting/dialogs/DRV_O_Dialogs.h"\n'
                                            '#include "cutting/models/DRV_O_HPGL.h"\n#include "cutting/output/DRV_O_Output.h"\n',
      'cutting/dialogs/DRV_O_Sheets.cpp': '#include "cutting/dialogs/DRV_O_Dialogs.h"\n#include "cutting/models/DRV_O_HPGL.h"\n'
                                          '#include "cutting/driver/DRV_O_Father.h"\n#include <cutting/output/DRV_O_Output.h>\n',
      'cutting/models/DRV_O_HPGL.h': '#include "cutting/driver/DRV_O_Father.h"\n#include "cutting/models/DRV_O_Numbers.h"\n',
      'cutting/models/DRV_O_Waterjet.cpp': '#include "cutting/models/DRV_O_HPGL.h"\n#include "cutting/output/DRV_O_Output.h"\n',
      'cutting/driver/DRV_O_Father.cpp': '#include "cutting/output/DRV_O_Output.h"\n#include "cutting/output/DRV_O_VCDNumbers.h"\n',
      'cutting/output/DRV_O_Output.h': '#include "cutting/output/DRV_O_TempNames.h"\n'
                                       '#include "cutting/output/DRV_O_Destination.h"\n',
      'cutting/output/DRV_O_Output.cpp': '#include "cutting/output/DRV_O_Output.h"\n'
                                         '#include "cutting/output/DRV_O_Destinations.h"\n',
      'cutting/output/DRV_O_Destinations.h': '#include "cutting/output/DRV_O_Destination.h"\n',
      'cutting/output/DRV_O_Destination.h': ''}, []),
    ('the cutting library\'s folders: a planted include up the order from each folder, the interface\'s header from '
     'below it, and a circle inside the models, the driver base and the output',
     {'cutting/dialogs/DRV_O_ChooseDialog.cpp': '#include "cutting/DRV_O_DERODA.h"\n#include "cutting/api/DRV_O_Factory.h"\n',
      'cutting/models/DRV_O_ModelRows.cpp': '#include <cutting/api/DRV_O_Factory.h>\n#include "cutting/dialogs/DRV_O_Dialogs.h"\n',
      'cutting/driver/DRV_O_Father.h': '#include "cutting/models/DRV_O_HPGL.h"\n',
      'cutting/output/DRV_O_Output.h': '#include "cutting/api/DRV_O_TempNames.h"\n',
      'cutting/output/DRV_O_Output.cpp': '#include "cutting/output/DRV_O_Output.h"\n#include "cutting/driver/DRV_O_VCDNumbers.h"\n'
                                         '#include "cutting/output/DRV_O_Destinations.h"\n',
      'cutting/output/DRV_O_Destinations.h': '#include "cutting/output/DRV_O_Output.h"\n',
      'cutting/models/DRV_O_HPGL.h': '', 'cutting/models/DRV_O_Waterjet.h': '',
      'cutting/models/DRV_O_HPGL.cpp': '#include "cutting/models/DRV_O_HPGL.h"\n#include "cutting/models/DRV_O_Waterjet.h"\n',
      'cutting/models/DRV_O_Waterjet.cpp': '#include "cutting/models/DRV_O_Waterjet.h"\n#include "cutting/models/DRV_O_HPGL.h"\n',
      'cutting/driver/DRV_O_Jobs.h': '', 'cutting/driver/DRV_O_JobFile.h': '#include "cutting/driver/DRV_O_Jobs.h"\n',
      'cutting/driver/DRV_O_Jobs.cpp': '#include "cutting/driver/DRV_O_JobFile.h"\n'},
     ['cutting/dialogs/DRV_O_ChooseDialog.cpp: includes "cutting/DRV_O_DERODA.h"',
      'cutting/dialogs/DRV_O_ChooseDialog.cpp: includes "cutting/api/DRV_O_Factory.h"',
      'cutting/models/DRV_O_ModelRows.cpp: includes <cutting/api/DRV_O_Factory.h>',
      'cutting/models/DRV_O_ModelRows.cpp: includes "cutting/dialogs/DRV_O_Dialogs.h"',
      'cutting/driver/DRV_O_Father.h: includes "cutting/models/DRV_O_HPGL.h"',
      'cutting/output/DRV_O_Output.h: includes "cutting/api/DRV_O_TempNames.h"',
      'cutting/output/DRV_O_Output.cpp: includes "cutting/driver/DRV_O_VCDNumbers.h"',
      'cutting/models: include circle among DRV_O_HPGL, DRV_O_Waterjet',
      'cutting/driver: include circle among DRV_O_JobFile, DRV_O_Jobs',
      'cutting/output: include circle among DRV_O_Destinations, DRV_O_Output']),
    ('a window wing in order: each module includes those below it, in quotes or angle brackets',
     {'digitizing/window/A.h': '', 'digitizing/window/A.cpp': '#include "digitizing/window/A.h"\n',
      'digitizing/window/B.h': '#include <digitizing/window/A.h>\n',
      'digitizing/window/B.cpp': '#include "digitizing/window/B.h"\n#include "digitizing/window/A.h"\n',
      'digitizing/window/C.cpp': '#include "digitizing/window/B.h"\n#include "digitizing/window/A.h"\n'}, []),
    ('a window wing with an include running back up: the circle named once, whichever file closes it',
     {'digitizing/window/A.h': '',
      'digitizing/window/A.cpp': '#include "digitizing/window/A.h"\n#include "digitizing/window/C.h"\n',
      'digitizing/window/B.h': '#include "digitizing/window/A.h"\n',
      'digitizing/window/B.cpp': '#include "digitizing/window/B.h"\n',
      'digitizing/window/C.h': '', 'digitizing/window/C.cpp': '#include "digitizing/window/B.h"\n',
      'nesting/station/window/K.h': '', 'nesting/station/window/M.h': '#include "nesting/station/window/K.h"\n',
      'nesting/station/window/K.cpp': '#include "nesting/station/window/M.h"\n'},
     ['digitizing/window: include circle among A, B, C',
      'nesting/station/window: include circle among K, M']),
    ('the station model wing: a piece module that reads the layout holding it closes a circle; the '
     'name lists in a header of their own below both do not',
     {'nesting/station/model/HN_NestKus.h': '', 'nesting/station/model/HN_PieceNames.h': '',
      'nesting/station/model/HN_NestLayout.h': '#include "nesting/station/model/HN_NestKus.h"\n'
                                               '#include "nesting/station/model/HN_PieceNames.h"\n',
      'nesting/station/model/HN_NestKus.cpp': '#include "nesting/station/model/HN_NestKus.h"\n'
                                              '#include "nesting/station/model/HN_NestLayout.h"\n',
      'nesting/station/model/HN_NestView.h': '#include "nesting/station/model/HN_NestKus.h"\n',
      'nesting/station/model/HN_NestView.cpp': '#include "nesting/station/model/HN_NestKus.h"\n'
                                               '#include "nesting/station/model/HN_PieceNames.h"\n'},
     ['nesting/station/model: include circle among HN_NestKus, HN_NestLayout']),
    ('the floors downward: each floor on those below it, in quotes or angle brackets, system headers aside',
     {'runtime/Core.cpp': '#include <common/Points.h>\n#include <windows.h>\n',
      'drivers/dxf/R.cpp': '#include "runtime/Log.h"\n#include <common/geom/TEState.h>\n',
      'cutting/api/I.cpp': '#include <drivers/material/DRV_Material.h>\n#include "preview/Preview.h"\n',
      'nesting/station/model/M.cpp': '#include <cutting/DRV_O_DERODA.h>\n#include "nesting/nestomat/N.h"\n',
      'digitizing/window/W.cpp': '#include <nesting/station/window/F.h>\n#include "materialdb/DB.h"\n',
      'ordermanager/O.cpp': '#include "nesting/SVNestApi.h"\n#include <digitizing/HandDgtParams.h>\n'
                            '#include "tablet/DigitiseParams.h"\n'}, []),
    ('the floors: a planted include of a higher floor from each floor, in quotes and angle brackets',
     {'common/A.cpp': '#include <runtime/Log.h>\n#include "nesting/station/model/HN_Module.h"\n',
      'common/geom/G.h': '#include "drivers/dxf/DXF.h"\n',
      'runtime/R.cpp': '#include <drivers/offset/MTH_Offset.h>\n#include <cutting/DRV_O_DERODA.h>\n',
      'drivers/D.cpp': '#include "ordermanager/OM_App.h"\n#include <nesting/station/model/HN_NestView.h>\n'
                       '#include "materialdb/DB.h"\n',
      'preview/P.cpp': '#include <digitizing/model/DGT_View.h>\n',
      'nesting/nestomat/N.cpp': '#include "nesting/station/model/HN_NestView.h"\n',
      'nesting/station/window/F.cpp': '#include <ordermanager/OM_App.h>\n',
      'digitizing/window/W.cpp': '#include "ordermanager/OM_Launch.h"\n'},
     ['common/A.cpp: includes <runtime/Log.h>',
      'common/A.cpp: includes "nesting/station/model/HN_Module.h"',
      'common/geom/G.h: includes "drivers/dxf/DXF.h"',
      'runtime/R.cpp: includes <drivers/offset/MTH_Offset.h>',
      'runtime/R.cpp: includes <cutting/DRV_O_DERODA.h>',
      'drivers/D.cpp: includes "ordermanager/OM_App.h"',
      'drivers/D.cpp: includes <nesting/station/model/HN_NestView.h>',
      'drivers/D.cpp: includes "materialdb/DB.h"',
      'preview/P.cpp: includes <digitizing/model/DGT_View.h>',
      'nesting/nestomat/N.cpp: includes "nesting/station/model/HN_NestView.h"',
      'nesting/station/window/F.cpp: includes <ordermanager/OM_App.h>',
      'digitizing/window/W.cpp: includes "ordermanager/OM_Launch.h"']),
    ('the magnifier crosses to the view classes alone, and the runtime\'s core reaches its windows only '
     'from its entry',
     {'runtime/win/MagKUK.h': '#include "pieceeditor/view/KUKUC.h"\n#include "pieceeditor/editor/CLS_EdLine.h"\n',
      'runtime/win/Box.cpp': '#include "runtime/Log.h"\n#include "runtime/win/MagKUK.h"\n',
      'runtime/YRDLLMain.cpp': '#include "runtime/win/MagKUK.h"\n',
      'runtime/Log.cpp': '#include <runtime/win/MagKUK.h>\n'},
     ['runtime/win/MagKUK.h: includes "pieceeditor/editor/CLS_EdLine.h"',
      'runtime/Log.cpp: includes <runtime/win/MagKUK.h>']),
    ('the libraries include one another one way: a circle among them is named once',
     {'cutting/output/P.h': '#include "preview/Preview.h"\n',
      'preview/Preview.h': '#include "pieceeditor/view/KUKUC.h"\n',
      'pieceeditor/view/KUKUC.h': '#include <cutting/output/P.h>\n',
      'materialdb/DB.cpp': '#include "tablet/T.h"\n', 'tablet/T.h': ''},
     ['libraries: include circle among cutting, pieceeditor, preview']),
    ('the stations\' floor: the station code names neither station, and the stations name each other '
     'only through it',
     {'nesting/station/window/F.cpp': '#include "digitizing/window/DGT_Frame.h"\n#include <nesting/SVNestApi.h>\n',
      'nesting/station/model/M.h': '#include "nesting/SVNestMain.h"\n',
      'nesting/SVNestMain.h': '', 'nesting/SVNestApi.h': '',
      'nesting/SVNestMain.cpp': '#include "nesting/station/window/F.h"\n#include <digitizing/HandDgtParams.h>\n',
      'digitizing/window/W.cpp': '#include "nesting/station/cut/C.h"\n#include "nesting/SVNestApi.h"\n',
      'digitizing/SVDigit.rc': '#include "../nesting/station/HN_Station.rc"\n#include "../nesting/SVNest.rc"\n',
      'nesting/station/HN_Station.rc': '', 'nesting/SVNest.rc': ''},
     ['nesting/station/window/F.cpp: includes "digitizing/window/DGT_Frame.h"',
      'nesting/station/window/F.cpp: includes <nesting/SVNestApi.h>',
      'nesting/station/model/M.h: includes "nesting/SVNestMain.h"',
      'nesting/SVNestMain.cpp: includes <digitizing/HandDgtParams.h>',
      'digitizing/window/W.cpp: includes "nesting/SVNestApi.h"',
      'digitizing/SVDigit.rc: includes "../nesting/SVNest.rc"']),
    ('the nesting frame\'s header from outside its wing and in angle brackets',
     {'nesting/station/window/HN_NestFrame.h': '',
      'digitizing/window/DGT_Frame.cpp': '#include "nesting/station/window/HN_NestFrame.h"\n',
      'ordermanager/OM_Launch.cpp': '#include <nesting/station/window/HN_NestFrame.h>\n',
      'nesting/SVNestMain.cpp': '#include "station/window/HN_NestFrame.h"\n',
      'nesting/station/window/HN_Keys.cpp': '#include <nesting/station/window/HN_NestFrame.h>\n'},
     ['digitizing/window/DGT_Frame.cpp: includes "nesting/station/window/HN_NestFrame.h"',
      'ordermanager/OM_Launch.cpp: includes <nesting/station/window/HN_NestFrame.h>',
      'nesting/SVNestMain.cpp: includes "station/window/HN_NestFrame.h"',
      'nesting/SVNestMain.cpp: includes "station/window/HN_NestFrame.h" beside the file: includes go by path from '
      'the root',
      'nesting/station/window/HN_Keys.cpp: includes <nesting/station/window/HN_NestFrame.h>']),
    ('the wings and the cutting driver in angle brackets',
     {'nesting/station/model/M.cpp': '#include <nesting/station/window/F.h>\n',
      'digitizing/cut/C.cpp': '#include <digitizing/window/W.h>\n',
      'cutting/driver/DRV_O_Jobs.cpp': '#include <cutting/api/DRV_O_Factory.h>\n#include <cutting/DRV_O_DERODA.h>\n'},
     ['nesting/station/model/M.cpp: includes <nesting/station/window/F.h>',
      'digitizing/cut/C.cpp: includes <digitizing/window/W.h>',
      'cutting/driver/DRV_O_Jobs.cpp: includes <cutting/api/DRV_O_Factory.h>',
      'cutting/driver/DRV_O_Jobs.cpp: includes <cutting/DRV_O_DERODA.h>']),
    ('the model wings show no window: the runtime\'s windows are the window wings\'',
     {'nesting/station/model/HN_NestMaterial.cpp': '#include "runtime/win/YrnMessageBox.h"\n#include "runtime/Log.h"\n',
      'digitizing/model/DGT_Options.cpp': '#include <runtime/win/YrnMessageBox.h>\n',
      'nesting/station/cut/Cutclass.cpp': '#include "runtime/win/YrnMessageBox.h"\n',
      'nesting/station/window/HN_SessionEventsWin.cpp': '#include "runtime/win/YrnMessageBox.h"\n'},
     ['nesting/station/model/HN_NestMaterial.cpp: includes "runtime/win/YrnMessageBox.h"',
      'digitizing/model/DGT_Options.cpp: includes <runtime/win/YrnMessageBox.h>']),
    ('a wing\'s circle closed by an include in angle brackets',
     {'digitizing/model/A.h': '#include "digitizing/model/B.h"\n',
      'digitizing/model/B.h': '#include <digitizing/model/A.h>\n'},
     ['digitizing/model: include circle among A, B']),
    ('an owned dialog\'s procedure: handed over itself or through a named procedure that returns it; a '
     'named one that does its own work fails, and so does a class of another name with a Proc',
     {'tablet/O.cpp': PLAIN_DLG +
      'INT_PTR CALLBACK OwnedEntry(HWND d, UINT m, WPARAM w, LPARAM l)\n{\n'
      '    return OwnedDialog<AboutBox>::Proc(d, m, w, l);\n}\n'
      'INT_PTR CALLBACK RawEntry(HWND d, UINT m, WPARAM w, LPARAM l)\n{\n'
      '    return PlainDlg(d, m, w, l);\n}\n'
      'INT_PTR CALLBACK LookAlike(HWND d, UINT m, WPARAM w, LPARAM l)\n{\n'
      '    return MyOwnedDialog<AboutBox>::Proc(d, m, w, l);\n}\n'
      'void S(HWND o)\n{\n'
      '    DialogBoxParamA(nullptr, "A", o, OwnedDialog<Panel<int>>::Proc, 0);\n'
      '    DialogBoxParamA(nullptr, "B", o, OwnedEntry, 0);\n'
      '    DialogBoxParamA(nullptr, "C", o, RawEntry, 0);\n'
      '    DialogBoxParamA(nullptr, "D", o, LookAlike, 0);\n}\n'},
     ['tablet/O.cpp:22: hands over an unguarded procedure: RawEntry',
      'tablet/O.cpp:23: hands over an unguarded procedure: LookAlike']),
    ('the model wings call nothing of the windows or of drawing: bare, ::-qualified, in a header and in '
     'the digitizing model',
     {'nesting/station/model/HN_NestExchange.cpp':
          'void Load(S& s)\n{\n    if (s.menu)\n        InvalidateRect(s.menu, nullptr, TRUE);\n}\n',
      'nesting/station/model/HN_Bump.cpp': 'void Knock() { ::MessageBeep(0xFFFFFFFF); }\n',
      'nesting/station/model/HN_Fills.h': 'inline void Free(void* r) { DeleteObject(r); }\n',
      'digitizing/model/DGT_Line.cpp': 'int Wait() { return SetCursor(LoadCursorA(nullptr, IDC_WAIT)) != 0; }\n'},
     ['nesting/station/model/HN_NestExchange.cpp:4: calls InvalidateRect of the windows in a model wing',
      'nesting/station/model/HN_Bump.cpp:1: calls MessageBeep of the windows in a model wing',
      'nesting/station/model/HN_Fills.h:1: calls DeleteObject of the windows in a model wing',
      'digitizing/model/DGT_Line.cpp:1: calls SetCursor of the windows in a model wing',
      'digitizing/model/DGT_Line.cpp:1: calls LoadCursorA of the windows in a model wing']),
    ('the model wings hold no context nor drawing object: painting members, a cursor drawn through GetDC and '
     'the guards of the drawing objects',
     {'digitizing/model/DGT_View.h': 'class DGT_View {\n    void Paint(DGT_Session& s, HDC dc, HWND w);\n};\n',
      'nesting/station/model/HN_CursorKus.cpp':
          'void DSP_CursorKus::Draw(int mode, HWND w)\n{\n    sv::ScopedGetDC dc(w);\n'
          '    sv::ScopedPen pen(CreatePen(PS_SOLID, 1, 0));\n    SetROP2(dc.Get(), R2_NOTXORPEN);\n}\n'},
     ['digitizing/model/DGT_View.h:2: draws (HDC) in a model wing',
      'nesting/station/model/HN_CursorKus.cpp:3: draws (sv::ScopedGetDC) in a model wing',
      'nesting/station/model/HN_CursorKus.cpp:4: draws (sv::ScopedPen) in a model wing',
      'nesting/station/model/HN_CursorKus.cpp:4: calls CreatePen of the windows in a model wing',
      'nesting/station/model/HN_CursorKus.cpp:5: calls SetROP2 of the windows in a model wing']),
    ('the model wings: members and declarations of the same names, rectangle arithmetic, handles kept as '
     'records, comments and texts are no calls; the window and cutting wings may call the windows',
     {'nesting/station/model/HN_CutDevice.h': 'struct Dev {\n    virtual int EndPage() { return 0; }\n'
                                             '    int Rectangle(float l);\n};\n',
      'nesting/station/model/HN_CutDevice.cpp': 'int W::EndPage() { return d_.EndPage() + p->LineTo(1, 2); }\n'
                                               'void W::Rectangle(float l) { CLS_Kuk::Rectangle(l, l, l, l); }\n',
      'nesting/station/model/HN_NestView.cpp': 'int Meets(RECT& o, RECT a, RECT b) { return IntersectRect(&o, &a, &b); }\n'
                                              'HWND menuWindow; // InvalidateRect(menuWindow, 0, 1);\n'
                                              'const char* t = "GetDC(window)";\n/* MessageBeep(0); */\n',
      'digitizing/model/DGT_Session.h': 'struct DGT_Session { HWND mainWindow; HWND* cellWindows; };\n',
      'nesting/station/window/HN_SessionEventsWin.cpp': 'void R(HWND w) { InvalidateRect(w, nullptr, TRUE); }\n',
      'nesting/station/cut/Cutclass.cpp': 'void P(HWND w) { PostMessageA(w, 1, 0, 0); }\n'}, []),
    ('an include through a macro is refused, whatever it names; a macro beside a plain include is no include',
     {'nesting/station/model/M.cpp': '#define H "nesting/station/window/F.h"\n#include H\n',
      'digitizing/window/W.cpp': '#define LOCAL_HEADER <digitizing/model/M.h>\n#  include   LOCAL_HEADER\n'
                                 '#include "digitizing/model/M.h"\n',
      'nesting/station/window/F.h': '', 'digitizing/model/M.h': ''},
     ['nesting/station/model/M.cpp: includes H through a macro: an include names its header itself',
      'digitizing/window/W.cpp: includes LOCAL_HEADER through a macro: an include names its header itself']),
    ('a name that only a folder of its own finds (an include folder of one target), in quotes or angle brackets, '
     'from another module and from a folder below the header\'s',
     {'ordermanager/OM_Commands.h': '', 'ordermanager/OM_App.h': '', 'ordermanager/import/Import.h': '',
      'pieceeditor/ClipData.cpp': '#include "OM_Commands.h"\n',
      'ordermanager/options/OptionsSheet.cpp': '#include <OM_App.h>\n#include "import/Import.h"\n'
                                               '#include "ordermanager/OM_App.h"\n',
      'ordermanager/import/Import.cpp': '#include "ordermanager/import/Import.h"\n'
                                        '#include "gtest/gtest.h"\n#include <windows.h>\n'},
     ['pieceeditor/ClipData.cpp: includes "OM_Commands.h" by a folder of its own: includes go by path from the root',
      'ordermanager/options/OptionsSheet.cpp: includes <OM_App.h> by a folder of its own: includes go by path '
      'from the root',
      'ordermanager/options/OptionsSheet.cpp: includes "import/Import.h" by a folder of its own: includes go by '
      'path from the root']),
    ('every folder is ruled: a new wing of the station code, a new folder of a library and a new top folder fail; '
     'folders without sources and folders of tests do not',
     {'nesting/station/extra/E.cpp': '#include "nesting/station/window/F.h"\n',
      'nesting/station/window/F.h': '',
      'cutting/extras/X.h': '', 'plugins/P.cpp': '#include "runtime/Log.h"\n',
      'docs/notes.txt': 'x\n', 'nesting/res/cursor.cur': '', 'cutting/tests/T_test.cpp': '#include "OM.h"\n'},
     ['nesting/station/extra/: a folder the layers do not rule', 'cutting/extras/: a folder the layers do not rule',
      'plugins/: a folder the layers do not rule']),
    ('includes the compiler does not read: in comments and under #if 0 (nested conditions inside it too); its '
     '#else branch and every other condition are read',
     {'nesting/station/model/M.cpp': '/* #include "nesting/station/window/F.h" */\n'
                                     '/*\n#include "nesting/station/window/F.h"\n*/\n'
                                     '// #include "nesting/station/window/F.h"\n'
                                     '#if 0\n#ifdef X\n#endif\n#include "nesting/station/window/F.h"\n#endif\n'
                                     '#if (0)\n#include "nesting/station/cut/C.h"\n#else\n'
                                     '#include "nesting/station/model/M.h"\n#endif\n',
      'nesting/station/model/N.cpp': '#if 0\n#include "N.h"\n#else\n#include "nesting/station/window/F.h"\n#endif\n'
                                     '#ifdef SV_TRACE\n#include "nesting/station/cut/C.h"\n#endif\n',
      'nesting/station/model/M.h': '', 'nesting/station/model/N.h': '',
      'nesting/station/window/F.h': '', 'nesting/station/cut/C.h': ''},
     ['nesting/station/model/N.cpp: includes "nesting/station/window/F.h"',
      'nesting/station/model/N.cpp: includes "nesting/station/cut/C.h"']),
    ('a header named beside the including file, in a wing, up a folder, from a library and from a header, is '
     'refused; a resource script names its scripts and headers beside itself',
     {'nesting/station/window/F.h': '', 'nesting/station/model/M.h': '',
      'nesting/station/window/F.cpp': '#include "F.h"\n#include "../model/M.h"\n#include "./F.h"\n',
      'cutting/driver/DRV_O_Records.h': '', 'cutting/driver/DRV_O_Father.h': '#include "DRV_O_Records.h"\n',
      'ordermanager/OM_Commands.h': '', 'ordermanager/import/Import.h': '',
      'ordermanager/import/Import.cpp': '#include "Import.h"\n#include "../OM_Commands.h"\n'
                                        '#include "ordermanager/import/Import.h"\n',
      'ordermanager/OM_Resource.h': '', 'ordermanager/Panes.rci': '',
      'ordermanager/SarvelMan.rc': '#include "OM_Resource.h"\n#include "Panes.rci"\n'},
     ['nesting/station/window/F.cpp: includes "F.h" beside the file: includes go by path from the root',
      'nesting/station/window/F.cpp: includes "../model/M.h" beside the file: includes go by path from the root',
      'nesting/station/window/F.cpp: includes "./F.h" beside the file: includes go by path from the root',
      'cutting/driver/DRV_O_Father.h: includes "DRV_O_Records.h" beside the file: includes go by path from the root',
      'ordermanager/import/Import.cpp: includes "Import.h" beside the file: includes go by path from the root',
      'ordermanager/import/Import.cpp: includes "../OM_Commands.h" beside the file: includes go by path from the '
      'root']),
    ('the folders of tests stand in no floor, but name their own headers and the product\'s by path from the root '
     'too: beside the file, by an include folder and through a macro are refused',
     {'nesting/tests/StationFixture.h': '', 'ordermanager/OM_App.h': '', 'ordermanager/OM_Commands.h': '',
      'nesting/tests/Station_test.cpp': '#include "StationFixture.h"\n#include "nesting/tests/StationFixture.h"\n'
                                        '#include "ordermanager/OM_App.h"\n#include "gtest/gtest.h"\n',
      'cutting/tests/Cut_test.cpp': '#include "OM_Commands.h"\n#define FIXTURE "nesting/tests/StationFixture.h"\n'
                                    '#include FIXTURE\n',
      'nesting/station/model/tests/M_test.cpp': '#include <nesting/tests/StationFixture.h>\n'},
     ['nesting/tests/Station_test.cpp: includes "StationFixture.h" beside the file: includes go by path from the root',
      'cutting/tests/Cut_test.cpp: includes "OM_Commands.h" by a folder of its own: includes go by path from the '
      'root',
      'cutting/tests/Cut_test.cpp: includes FIXTURE through a macro: an include names its header itself']),
    ('a model wing\'s class has its members defined in the model wing: a member, a constructor and a static one '
     'defined in a window wing fail; calls of them there, the model\'s own definitions, the cutting wing\'s and the '
     'window wing\'s own classes do not',
     {'digitizing/model/DGT_View.h': 'class DGT_View final : public CLS_Kuk, public HN_ViewMap {\npublic:\n'
                                     '    explicit DGT_View(int32_t key);\n    int Reserve(int32_t n);\n'
                                     '    static float GetScaleX(int32_t sessionKey);\n    int32_t key;\n};\n',
      'digitizing/model/DGT_View.cpp': 'DGT_View::DGT_View(int32_t k) : key(k) {}\n',
      'digitizing/window/DGT_ViewSession.cpp': 'int DGT_View::Reserve(int32_t n)\n{\n    return n;\n}\n'
                                               'DGT_View::DGT_View(int32_t k)\n    : key(k)\n{\n}\n',
      'digitizing/window/DGT_Messages.cpp': 'float DGT_View::GetScaleX(int32_t sessionKey) { return 0.0f; }\n'
                                            'float Scale(int32_t k) { return DGT_View::GetScaleX(k); }\n'
                                            'int Frame::Run() const { return 1; }\n',
      'nesting/station/model/HN_NestView.h': 'struct HN_NestView\n{\n    static COLORREF InvertColor(COLORREF c);\n'
                                             '    void Paint(int style) const;\n};\nstruct CutPage { int AddPiece(); };\n',
      'nesting/station/model/HN_NestView.cpp': 'COLORREF HN_NestView::InvertColor(COLORREF c) { return c; }\n',
      'nesting/station/window/HN_Paint.cpp': 'void HN_NestView::Paint(int style) const\n{\n'
                                             '    SetTextColor(dc, style == 1 ? HN_NestView::InvertColor(1) : 2);\n'
                                             '    pen = x ? HN_NestView::InvertColor(c) : c;\n}\n',
      'nesting/station/cut/CutPageAdd.cpp': 'int CutPage::AddPiece() { return 1; }\n'},
     ['digitizing/window/DGT_ViewSession.cpp:1: defines DGT_View::Reserve of digitizing/model/, a lower folder',
      'digitizing/window/DGT_ViewSession.cpp:5: defines DGT_View::DGT_View of digitizing/model/, a lower folder',
      'digitizing/window/DGT_Messages.cpp:1: defines DGT_View::GetScaleX of digitizing/model/, a lower folder',
      'nesting/station/window/HN_Paint.cpp:1: defines HN_NestView::Paint of nesting/station/model/, a lower folder']),
    ('a cutting folder\'s class has its members defined in its folder: the driver base\'s sheet defined in the dialogs '
     'and a dialogs\' member defined in the interface fail; the driver\'s own definitions and calls from above do not',
     {'cutting/driver/DRV_O_Father.h': 'class DRV_O_Father : public DRV_O_Jobs\n{\npublic:\n'
                                       '    int ShowJobsSheet(HWND owner);\n    static int DefaultCalibrate(HWND owner);\n};\n',
      'cutting/driver/DRV_O_Father.cpp': 'int DRV_O_Father::DefaultCalibrate(HWND owner)\n{\n'
                                         '    return g_builtin ? g_builtin(owner) : 0;\n}\n',
      'cutting/dialogs/DRV_O_Dialogs.h': 'class DRV_O_SheetPages\n{\npublic:\n'
                                         '    static int ShowJobsSheet(DRV_O_Father* d, HWND owner);\n'
                                         '    static void Open(HWND page);\n};\n',
      'cutting/dialogs/DRV_O_Sheets.cpp': 'int DRV_O_Father::ShowJobsSheet(HWND owner)\n{\n    return 1;\n}\n'
                                          'int DRV_O_SheetPages::ShowJobsSheet(DRV_O_Father* d, HWND owner)\n{\n'
                                          '    return d->DefaultCalibrate(owner) + DRV_O_Father::DefaultCalibrate(owner);\n}\n',
      'cutting/api/DRV_O_ChooseDialog.cpp': 'int DRV_O_DERODA::EditJobs(HWND owner)\n{\n'
                                            '    return DRV_O_SheetPages::ShowJobsSheet(m_driver, owner);\n}\n'
                                            'void DRV_O_SheetPages::Open(HWND page) {}\n'},
     ['cutting/dialogs/DRV_O_Sheets.cpp:1: defines DRV_O_Father::ShowJobsSheet of cutting/driver/, a lower folder',
      'cutting/api/DRV_O_ChooseDialog.cpp:5: defines DRV_O_SheetPages::Open of cutting/dialogs/, a lower folder']),
    ('a string of the language library\'s shared buffers is held only by the library itself and by tests; '
     'comments and texts that name it do not count',
     {'common/CLS_Language.h': 'char* LangLoadString(uint16_t id);\ninline std::string LangText(uint16_t id) '
                               '{ const char* s = LangLoadString(id); return s ? s : ""; }\n',
      'common/tests/language/L_test.cpp': 'TEST(L, A) { EXPECT_STREQ("One", LangLoadString(1)); }\n',
      'tablet/Tips.cpp': '// LangLoadString(1) would dangle\nconst char* n = "LangLoadString(2)";\n'
                         'void Tip(NMTTDISPINFOA* i)\n{\n    i->lpszText = LangLoadString(7);\n}\n'},
     ['tablet/Tips.cpp:5: holds a string of the shared buffers (LangLoadString): keep it (LangText, LangString)']),
    ('the procedure bases themselves',
     {'common/WinProc.cpp': 'INT_PTR M() { return DialogBoxParamA(nullptr, "X", nullptr, Proc, 0); }\n'}, []),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        r = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return r.returncode, [line for line in r.stdout.splitlines() if not line.startswith('layers: ')]


class CheckLayers(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name):
                code, lines = run(files)
                self.assertEqual(sorted(lines), sorted(expected))
                self.assertEqual(code, 1 if expected else 0)


if __name__ == '__main__':
    unittest.main()
