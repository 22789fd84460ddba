# The pseudo-terminal rig of the serial tests (pty_rig.py). COM5 to COM8 of a test slot's Wine
# prefix lead to that slot's pseudo-terminals; tools/winerun starts the rigs a test names
# (sv_pty_rig in cmake/Sv.cmake) in its slot before the program and stops them after.
# Cache entries, so that every folder's tests and benchmarks see them: the folder of the rigs of
# a program run by hand (outside a slot).
set(SV_PTY_DIR ${CMAKE_BINARY_DIR}/pty CACHE INTERNAL "pseudo-terminals of the serial rigs outside a test slot")
set(SV_PTY_RIG ${CMAKE_CURRENT_LIST_DIR}/pty_rig.py CACHE INTERNAL "the pseudo-terminal rig")
