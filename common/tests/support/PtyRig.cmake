# The pseudo-terminal rig of the serial tests (pty_rig.py). Each mapped COM port (COM5 to COM8,
# mapped when the Wine prefix is made) has one ctest resource lock, pty_COMn.
# Cache entries, so that every folder's tests see them.
set(SV_PTY_DIR ${CMAKE_BINARY_DIR}/pty CACHE INTERNAL "pseudo-terminals of the serial test rigs")
set(SV_PTY_RIG ${CMAKE_CURRENT_LIST_DIR}/pty_rig.py CACHE INTERNAL "the pseudo-terminal rig")

# sv_pty_fixture(NAME PORT COMn [PEER script]): ctest fixture NAME that plays a device on COMn.
function(sv_pty_fixture name)
  cmake_parse_arguments(P "" "PORT;PEER" "" ${ARGN})
  set(peer)
  if(P_PEER)
    set(peer --peer ${P_PEER})
  endif()
  add_test(NAME ${name}_start COMMAND /usr/bin/python3 ${SV_PTY_RIG} start --dir ${SV_PTY_DIR} --port ${P_PORT} ${peer})
  add_test(NAME ${name}_stop COMMAND /usr/bin/python3 ${SV_PTY_RIG} stop --dir ${SV_PTY_DIR} --port ${P_PORT})
  set_tests_properties(${name}_start PROPERTIES FIXTURES_SETUP ${name} RESOURCE_LOCK pty_${P_PORT})
  set_tests_properties(${name}_stop PROPERTIES FIXTURES_CLEANUP ${name} RESOURCE_LOCK pty_${P_PORT})
endfunction()

# sv_pty_test(TEST FIXTURE PORT COMn): TEST runs inside the fixture and holds the port.
function(sv_pty_test test fixture port)
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED ${fixture} RESOURCE_LOCK pty_${port})
endfunction()
