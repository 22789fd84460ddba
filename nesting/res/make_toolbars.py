# Toolbar image strips of the nesting station: one 26 x 26 picture per image index, a coloured
# tile with a short label, written as 8-bit BMP files by ImageMagick.
import os
import subprocess

def strip(path, count, labels, size=26, height=None, inset=2, radius=4, points=8, text_at=(4, 8), ground='#c0c0c0'):
    height = height or size
    args = ['/usr/bin/convert', '-size', '%dx%d' % (size * count, height), 'xc:' + ground]
    for i in range(count):
        text, colour = labels.get(i, ('', ground))
        x0 = i * size
        args += ['-fill', colour, '-stroke', '#404040', '-draw',
                 'roundrectangle %d,%d %d,%d %d,%d' % (x0 + inset, inset, x0 + size - inset - 1, height - inset - 1,
                                                        radius, radius)]
        if text:
            args += ['-stroke', 'none', '-fill', '#000000', '-font', 'DejaVu-Sans-Bold', '-pointsize', str(points),
                     '-gravity', 'NorthWest', '-annotate', '+%d+%d' % (x0 + text_at[0], text_at[1]), text]
    args += ['-colors', '64']
    if ground != '#c0c0c0':
        # The reduction moves the ground colour a little: a mask colour must stay exact.
        args += ['-fuzz', '4%', '-fill', ground, '-opaque', ground]
    args += ['-type', 'Palette', 'BMP3:' + path]
    subprocess.check_call(args)

main = {0: ('Ret', '#f0d080'), 2: ('Cpy', '#a0d0f0'), 3: ('X', '#f08080'), 4: ('Grp', '#a0d0f0'),
        5: ('Inf', '#d0d0ff'), 6: ('Cut', '#f0a060'), 7: ('Mat', '#e0c0a0'), 8: ('Mnu', '#f0d080'),
        11: ('Bmp', '#a0f0a0'), 12: ('Sty', '#e0c0a0'), 13: ('Fre', '#a0d0f0'), 14: ('Tls', '#d0d0ff'),
        15: ('Opt', '#d0d0ff'), 16: ('Cal', '#f0a0f0'), 17: ('Clr', '#f08080'), 18: ('L/R', '#f0d080'),
        19: ('All', '#a0d0f0'), 20: ('Pal', '#d0d0ff'), 21: ('Dsc', '#d0d0ff'), 22: ('1:1', '#e0c0a0'),
        23: ('Bad', '#f08080'), 24: ('Rdr', '#d0d0ff'), 25: ('Srt', '#f0a060'), 26: ('Sav', '#a0f0a0'),
        27: ('Mag', '#d0d0ff'), 28: ('ABp', '#a0f0a0'), 29: ('Nst', '#a0f0a0'), 30: ('LdM', '#e0c0a0'),
        31: ('ClM', '#e0c0a0'), 32: ('Vac', '#f0a060'), 33: ('Lod', '#a0f0a0'), 34: ('Rct', '#a0f0a0')}
calib = {0: ('Ret', '#f0d080'), 1: ('Cut', '#f0a060'), 2: ('Opt', '#d0d0ff'), 3: ('Rst', '#f08080'),
         4: ('Sav', '#a0f0a0'), 5: ('Row', '#a0d0f0'), 6: ('Col', '#a0d0f0'), 7: ('Nst', '#f0a0f0'),
         8: ('Mir', '#f0a0f0'), 9: ('SX', '#d0d0ff'), 10: ('SY', '#d0d0ff')}
vacuum = {0: ('Ret', '#f0d080'), 1: ('On', '#a0f0a0'), 2: ('Off', '#f08080'), 3: ('+Rw', '#a0d0f0'),
          4: ('+Cl', '#a0d0f0'), 5: ('-Rw', '#f0c0c0'), 6: ('-Cl', '#f0c0c0'), 7: ('Abt', '#f0d080'),
          8: ('Rdr', '#d0d0ff'), 9: ('+Al', '#a0d0f0'), 10: ('-Al', '#f0c0c0')}
strip('Toolbar103.bmp', 38, main)
strip('Toolbar105.bmp', 23, calib)
strip('Toolbar106.bmp', 23, vacuum)
# The piece menu's bar: the main bar's pictures, 15 x 18.
strip('Toolbar125.bmp', 35, main, 15, 18, inset=1, radius=3, points=5, text_at=(2, 6))

def small_strip(path, count, labels, width=15, height=18):
    args = ['/usr/bin/convert', '-size', '%dx%d' % (width * count, height), 'xc:#c0c0c0']
    for i in range(count):
        text, colour = labels.get(i, ('', '#c0c0c0'))
        x0 = i * width
        args += ['-fill', colour, '-stroke', '#404040', '-draw',
                 'roundrectangle %d,%d %d,%d 3,3' % (x0 + 1, 1, x0 + width - 2, height - 2)]
        if text:
            args += ['-stroke', 'none', '-fill', '#000000', '-font', 'DejaVu-Sans-Bold', '-pointsize', '5',
                     '-gravity', 'NorthWest', '-annotate', '+%d+%d' % (x0 + 2, 6), text]
    args += ['-colors', '64', '-type', 'Palette', 'BMP3:' + path]
    subprocess.check_call(args)

# The piece menu's bar: the main bar's pictures, 15 x 18.
small_strip('Toolbar125.bmp', 35, main)

# The digitizing station's bars (SVDigit): its own pictures in digitizing/res; the calibration and
# vacuum bars take the nesting station's 105 and 106 as they are.
digit_res = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'digitizing', 'res')
digit_tools = {0: ('Ret', '#f0d080'), 1: ('Sav', '#a0f0a0'), 5: ('Bnd', '#e0e0e0'), 6: ('Mat', '#e0c0a0'),
               7: ('Mnu', '#f0d080'), 8: ('Del', '#f08080'), 9: ('Tls', '#d0d0ff'), 10: ('Opt', '#d0d0ff'),
               11: ('Cal', '#f0a0f0'), 12: ('Clr', '#f08080'), 13: ('L/R', '#f0d080'), 14: ('Pal', '#d0d0ff'),
               15: ('Rdr', '#d0d0ff'), 17: ('Mag', '#d0d0ff'), 19: ('Pce', '#a0d0f0'), 20: ('Cls', '#a0f0a0'),
               21: ('New', '#a0d0f0'), 22: ('Int', '#a0a0f0'), 23: ('Bad', '#f08080'), 24: ('Vac', '#f0a060')}
digit_menu = {0: ('Ret', '#f0d080'), 1: ('Sav', '#a0f0a0'), 3: ('X', '#f08080'), 5: ('Bnd', '#e0e0e0'),
              6: ('Mat', '#e0c0a0'), 8: ('Del', '#f08080'), 9: ('Tls', '#d0d0ff'), 10: ('Opt', '#d0d0ff'),
              11: ('Cal', '#f0a0f0'), 12: ('Clr', '#f08080'), 13: ('L/R', '#f0d080'), 15: ('Rdr', '#d0d0ff'),
              18: ('Mag', '#d0d0ff'), 19: ('1:1', '#e0c0a0'), 20: ('Pce', '#a0d0f0'), 21: ('Cls', '#a0f0a0'),
              22: ('New', '#a0d0f0'), 23: ('Thn', '#a0a0f0'), 24: ('Bad', '#f08080'), 25: ('Vac', '#f0a060')}
strip(os.path.join(digit_res, 'DgtTools103.bmp'), 30, digit_tools)
strip(os.path.join(digit_res, 'DgtMenu125.bmp'), 30, digit_menu, 15, 18, inset=1, radius=3, points=5, text_at=(2, 6))
# The piece menu's hot pictures: 20 x 20 on magenta, the colour the image list masks out.
strip(os.path.join(digit_res, 'DgtMenuHot128.bmp'), 30, digit_menu, 20, 20, inset=1, radius=3, points=6,
      text_at=(2, 6), ground='#ff00ff')
