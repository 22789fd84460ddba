# Precompiled headers. The system headers that most files include (the Windows headers and the
# standard library; for the tests GoogleTest besides) are compiled once for the product and once
# for the tests, and every C++ target reuses them. No header of our own goes in: a change to it
# would rebuild every file of the tree. A file still includes what it uses; its own includes of
# these headers cost nothing after the precompiled ones.
set(SV_PCH_HEADERS
  <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <cmath> <new> <string> <vector> <algorithm>
  <memory> <functional> <map> <windows.h> <commctrl.h>)

add_library(sv_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/Empty.cpp)
target_compile_options(sv_pch PRIVATE ${SV_WARNINGS})
target_precompile_headers(sv_pch PRIVATE ${SV_PCH_HEADERS})

add_library(sv_pch_tests OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/Empty.cpp)
target_compile_options(sv_pch_tests PRIVATE ${SV_WARNINGS})
target_link_libraries(sv_pch_tests PRIVATE gtest)
target_precompile_headers(sv_pch_tests PRIVATE ${SV_PCH_HEADERS} <gtest/gtest.h>)
# The same for test programs made of the tests' own files alone, compiled without optimisation
# (below): a header precompiled at -O2 serves no file compiled at -O0.
set(SV_TEST_PROGRAM_OPT -O0)
add_library(sv_pch_tests_light OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/Empty.cpp)
target_compile_options(sv_pch_tests_light PRIVATE ${SV_WARNINGS} ${SV_TEST_PROGRAM_OPT})
target_link_libraries(sv_pch_tests_light PRIVATE gtest)
target_precompile_headers(sv_pch_tests_light PRIVATE ${SV_PCH_HEADERS} <gtest/gtest.h>)

# _sv_links_gtest(OUT TARGET): whether TARGET is built against GoogleTest (it links gtest or gmock,
# directly or through a library it links): its files compile with GoogleTest's options and take
# the tests' headers.
function(_sv_links_gtest out target)
  set(seen)
  set(todo ${target})
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^(gtest|gmock|gtest_main|gmock_main)$")
      set(found TRUE)
      break()
    endif()
    get_target_property(type ${t} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(l ${t} LINK_LIBRARIES)
      if(l)
        list(APPEND links ${l})
      endif()
    endif()
    get_target_property(il ${t} INTERFACE_LINK_LIBRARIES)
    if(il)
      list(APPEND links ${il})
    endif()
    foreach(x ${links})
      # A generator expression's target (the link of an object library's objects) counts too.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" x "${x}")
      if(TARGET ${x})
        list(APPEND todo ${x})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The tests' own files (those in a tests folder, and the test programs' sources) compile with
# lighter optimisation than the product: the GoogleTest files are most of the build, and a file of
# test cases compiles in a third less time at -O1 than at -O2, and in a quarter less again at -O0.
# A target made of such files alone (most test programs) compiles them all at -O0 with the light
# precompiled headers. Where a test program compiles the product's code in, that code stays at
# the build type's level and the target's own files at -O1 (a level that keeps __OPTIMIZE__, so
# all its files take the tests' headers precompiled at -O2); benchmarks are left as they are.
# The test support library stays at -O1: its pixel reading and picture writing run in every test.
set(SV_TEST_FILES_OPT -O1)
function(_sv_is_test_file out path)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${path}")
  if(rel MATCHES "^bench/" OR NOT (rel MATCHES "(^|/)tests/" OR rel MATCHES "_x?test\\.cpp$"))
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# _sv_test_files_lighter(TARGET): the target's test files at a lighter level; the precompiled
# headers it is to reuse in PCH_OUT (sv_pch_tests_light when all its C++ files are test files).
function(_sv_test_files_lighter target pch_out)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(tests)
  set(all TRUE)
  foreach(s ${srcs})
    if(NOT s MATCHES "\\.(cpp|cc)$")
      continue()
    endif()
    get_filename_component(path "${s}" ABSOLUTE BASE_DIR "${dir}")
    _sv_is_test_file(test "${path}")
    if(test)
      list(APPEND tests "${path}")
    else()
      set(all FALSE)
    endif()
  endforeach()
  if(all AND tests AND NOT target STREQUAL "sv_testsupport")
    target_compile_options(${target} PRIVATE ${SV_TEST_PROGRAM_OPT})
    set(${pch_out} sv_pch_tests_light PARENT_SCOPE)
    return()
  endif()
  foreach(path ${tests})
    set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${SV_TEST_FILES_OPT})
  endforeach()
  set(${pch_out} sv_pch_tests PARENT_SCOPE)
endfunction()

# sv_precompile_all(DIR): every C++ target below DIR reuses the product's or the tests'
# precompiled headers. Targets of C alone, GoogleTest's own and the three owners are left as they are.
function(sv_precompile_all dir)
  sv_all_targets(targets ${dir})
  foreach(t ${targets})
    if(t MATCHES "^(sv_pch|sv_pch_tests|sv_pch_tests_light|gtest|gmock|gtest_main|gmock_main)$")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    set(cxx FALSE)
    set(c FALSE)
    foreach(s ${srcs})
      if(s MATCHES "\\.cpp$")
        set(cxx TRUE)
      elseif(s MATCHES "\\.c$")
        set(c TRUE)
      endif()
    endforeach()
    if(NOT cxx OR c)
      continue()
    endif()
    _sv_links_gtest(tests ${t})
    if(tests)
      _sv_test_files_lighter(${t} pch)
      target_precompile_headers(${t} REUSE_FROM ${pch})
    else()
      target_precompile_headers(${t} REUSE_FROM sv_pch)
    endif()
  endforeach()
endfunction()
