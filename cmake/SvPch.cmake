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
# lighter optimisation than the product: a file of GoogleTest cases takes a third less time to
# compile at -O1, and that is most of the build. The product's code stays at the build type's
# level also where a test program compiles it in; benchmarks are left as they are. -O1 keeps
# __OPTIMIZE__, so these files still take the tests' precompiled headers made at -O2.
set(SV_TEST_FILES_OPT -O1)
function(_sv_test_files_lighter target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(s ${srcs})
    if(NOT s MATCHES "\\.(cpp|cc)$")
      continue()
    endif()
    get_filename_component(path "${s}" ABSOLUTE BASE_DIR "${dir}")
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${path}")
    if(rel MATCHES "^bench/" OR NOT (rel MATCHES "(^|/)tests/" OR rel MATCHES "_x?test\\.cpp$"))
      continue()
    endif()
    set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${SV_TEST_FILES_OPT})
  endforeach()
endfunction()

# sv_precompile_all(DIR): every C++ target below DIR reuses the product's or the tests'
# precompiled headers. Targets of C alone, GoogleTest's own and the two owners are left as they are.
function(sv_precompile_all dir)
  sv_all_targets(targets ${dir})
  foreach(t ${targets})
    if(t MATCHES "^(sv_pch|sv_pch_tests|gtest|gmock|gtest_main|gmock_main)$")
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
      target_precompile_headers(${t} REUSE_FROM sv_pch_tests)
      _sv_test_files_lighter(${t})
    else()
      target_precompile_headers(${t} REUSE_FROM sv_pch)
    endif()
  endforeach()
endfunction()
