# Build helpers shared by every deliverable.

# Warnings are errors in our own code.
set(SV_WARNINGS -Wall -Wextra -Werror -Wformat -Werror=format-security)
# Debug information at level 1: line tables and functions, so a crash's call stack reads with
# names and lines, without the locals' and types' records that cost half of the compile time. The
# level comes after the version (-gdwarf-4 alone means level 2); the code made is the same.
add_compile_options(-gdwarf-4 -g1)
# The compiler cache hashes a file as preprocessed; this keeps the precompiled header's mark in
# that text (cmake/SvPch.cmake) instead of the headers written out.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 NOMINMAX)

# The mingw runtime DLLs go beside the binaries, stripped (an unstripped libstdc++ slows every
# start).
set(SV_RUNTIME_DLLS libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
set(SV_MINGW_RUNTIME_DIRS /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib
  CACHE STRING "Folders holding the mingw runtime DLLs that go beside the binaries")
# The drive under which Wine shows the build's folders to the test programs.
set(SV_WINE_DRIVE "Z:" CACHE STRING "Wine drive prefix of the host's root folder")
set(SV_RUNTIME_COPIES)
foreach(dll ${SV_RUNTIME_DLLS})
  find_file(SV_DLL_${dll} ${dll}
    PATHS ${SV_MINGW_RUNTIME_DIRS}
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT SV_DLL_${dll})
    message(FATAL_ERROR "runtime library ${dll} not found")
  endif()
  add_custom_command(OUTPUT ${SV_BIN_DIR}/${dll}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SV_BIN_DIR}
    COMMAND x86_64-w64-mingw32-strip --strip-unneeded -o ${SV_BIN_DIR}/${dll} ${SV_DLL_${dll}}
    DEPENDS ${SV_DLL_${dll}} VERBATIM)
  list(APPEND SV_RUNTIME_COPIES ${SV_BIN_DIR}/${dll})
endforeach()
add_custom_target(sv_runtime_dlls ALL DEPENDS ${SV_RUNTIME_COPIES})

set(SV_SYSTEM_LIBS user32 gdi32 comctl32 comdlg32 advapi32 shell32 shlwapi version winmm ole32 winspool)

# sv_sources(OUT DIR [EXCLUDE sub-folders...]): every .cpp/.c/.rc of DIR and its sub-folders,
# except tests/, the EXCLUDE folders and sub-folders that are projects of their own (a
# CMakeLists.txt of their own).
function(sv_sources out dir)
  cmake_parse_arguments(S "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.rc)
  set(keep)
  foreach(f ${all})
    file(RELATIVE_PATH rel ${dir} ${f})
    get_filename_component(sub ${rel} DIRECTORY)
    set(skip FALSE)
    while(sub)
      get_filename_component(leaf ${sub} NAME)
      if(leaf STREQUAL "tests" OR EXISTS ${dir}/${sub}/CMakeLists.txt)
        set(skip TRUE)
      endif()
      foreach(x ${S_EXCLUDE})
        if(sub STREQUAL x)
          set(skip TRUE)
        endif()
      endforeach()
      get_filename_component(sub ${sub} DIRECTORY)
    endwhile()
    if(NOT skip)
      list(APPEND keep ${f})
    endif()
  endforeach()
  set(${out} ${keep} PARENT_SCOPE)
endfunction()

# sv_module(NAME SHARED|EXE [LINK deliverables...] [SHARES object-libraries...] [EXCLUDE folders...]
#           [NO_COMMON])
# Sources are every .cpp/.c/.rc of the calling folder and its sub-folders (see sv_sources); the
# common class library is compiled in. Headers are included by their path from the source root.
function(sv_module name kind)
  cmake_parse_arguments(M "NO_COMMON" "" "LINK;SHARES;EXTRA_SOURCES;EXCLUDE" ${ARGN})
  sv_sources(srcs ${CMAKE_CURRENT_SOURCE_DIR} EXCLUDE ${M_EXCLUDE})
  if(kind STREQUAL "EXE")
    add_executable(${name} WIN32 ${srcs} ${M_EXTRA_SOURCES})
  else()
    add_library(${name} SHARED ${srcs} ${M_EXTRA_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
    # Only what the code declares for export is exported (ld would export everything else).
    target_link_options(${name} PRIVATE -Wl,--exclude-all-symbols)
  endif()
  string(TOUPPER ${name} up)
  target_compile_definitions(${name} PRIVATE SV_BUILDING_${up})
  target_compile_options(${name} PRIVATE ${SV_WARNINGS})
  if(NOT M_NO_COMMON)
    target_link_libraries(${name} PRIVATE sv_common)
  endif()
  target_link_libraries(${name} PRIVATE ${M_SHARES})
  target_link_libraries(${name} PUBLIC ${M_LINK} sv_common_headers)
  add_dependencies(${name} sv_runtime_dlls)
  sv_product_file(${name})
endfunction()

# sv_product_file(TARGET): the target's file is part of the product (bin/product.lst lists them
# for an installation; test programs and test doubles stay out).
function(sv_product_file target)
  if(NOT CMAKE_CURRENT_SOURCE_DIR MATCHES "/tests(/|$)")
    set_property(GLOBAL APPEND PROPERTY SV_PRODUCT_FILES "$<TARGET_FILE_NAME:${target}>")
  endif()
endfunction()

# Writes bin/product.lst: the files of an installation, one a line (the program, its libraries
# with their language libraries, the mingw runtime).
function(sv_write_product_list)
  get_property(files GLOBAL PROPERTY SV_PRODUCT_FILES)
  list(APPEND files ${SV_RUNTIME_DLLS})
  string(REPLACE ";" "\n" lines "${files}")
  file(GENERATE OUTPUT ${SV_BIN_DIR}/product.lst CONTENT "${lines}\n")
endfunction()

# sv_object_library(NAME DIR): sources shared by several deliverables, compiled once.
function(sv_object_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(NOT srcs)
    # Nothing there yet: headers only.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE sv_common_headers)
    return()
  endif()
  add_library(${name} OBJECT ${srcs})
  target_compile_options(${name} PRIVATE ${SV_WARNINGS})
  target_link_libraries(${name} PUBLIC sv_common_headers)
endfunction()

# Test slots. A test that runs a Windows program takes one slot of the run (tools/test): its
# own display, Wine prefix with its own server, serial rigs and scratch folders, handed out by
# ctest's resource allocation and turned into the program's environment by tools/winerun. Tests
# in different slots share nothing, so they need no locks against each other.
function(sv_slot_test)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_GROUPS "slots:1")
endfunction()

# sv_test_entries(OUT NAME): the ctest entries of test program NAME (one, or one per shard).
function(sv_test_entries out name)
  get_property(entries GLOBAL PROPERTY SV_ENTRIES_${name})
  if(NOT entries)
    set(entries ${name})
  endif()
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# sv_test_properties(NAME PROPERTIES prop value [prop value...]): set_tests_properties on every
# entry of NAME (a value may be a list).
function(sv_test_properties name)
  sv_test_entries(entries ${name})
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 2 ${last} 2)
    math(EXPR v "${i} + 1")
    set_tests_properties(${entries} PROPERTIES ${ARGV${i}} "${ARGV${v}}")
  endforeach()
endfunction()

# sv_test_append(NAME PROPERTY VALUE...): appends to a list property of every entry of NAME.
function(sv_test_append name property)
  sv_test_entries(entries ${name})
  foreach(e ${entries})
    set_property(TEST ${e} APPEND PROPERTY ${property} ${ARGN})
  endforeach()
endfunction()

# sv_pty_rig(NAME PORT COMn [PEER script]): each entry of test NAME runs with a device played on
# COMn of its slot: the runner starts the pseudo-terminal rig (common/tests/support/pty_rig.py,
# the byte recorder pty_peer.py unless another script is named) before the program and stops it
# after.
function(sv_pty_rig name)
  cmake_parse_arguments(P "" "PORT;PEER" "" ${ARGN})
  set(peer default)
  if(P_PEER)
    set(peer ${P_PEER})
  endif()
  sv_test_append(${name} ENVIRONMENT "SV_PTY_RIG_${P_PORT}=${peer}")
endfunction()

# sv_gtest(NAME SOURCES... [LINK libs...] [SHARDS n [ALONE parts...]] [COST seconds...] [NO_COMMON]
#          [NO_ENTRY])
# A GoogleTest executable registered with ctest as one test, or as n entries that each run a
# share of its tests, split by source file (a program that runs for minutes: the run does not
# wait for its longest entry). The ALONE parts (those that take most of the time) get an entry
# each: a file name without folder, several joined by '+', or tests by full name
# (common/tests/support/TestProgram.cpp). Each entry takes a test slot. COST is the entry's
# seconds as measured, or one figure per entry in order (the ALONE parts', then the rest's).
function(sv_gtest name)
  cmake_parse_arguments(T "NO_COMMON;NO_ENTRY" "SHARDS" "SOURCES;LINK;LABELS;ALONE;COST" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${SV_WARNINGS})
  if(NOT T_NO_COMMON)
    target_link_libraries(${name} PRIVATE sv_common)
  endif()
  # sv_testprogram (common/tests/support/TestProgram.cpp, compiled once for all) holds the
  # program's main (it shards by source file).
  target_link_libraries(${name} PRIVATE ${T_LINK} sv_testprogram sv_testsupport gtest sv_common_headers)
  target_compile_definitions(${name} PRIVATE
    SV_TEST_SOURCE_DIR="${SV_WINE_DRIVE}${CMAKE_CURRENT_SOURCE_DIR}"
    SV_TEST_BINARY_DIR="${SV_WINE_DRIVE}${CMAKE_CURRENT_BINARY_DIR}"
    SV_SCREENSHOT_DIR="${SV_WINE_DRIVE}${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(${name} sv_runtime_dlls)
  # The runner counts a run with no test result as failed. The libraries' heap helpers make
  # themselves known to a test program (common/SvHeap.h).
  set(env "SV_EXPECT_GTEST=1;SV_HEAP_HOOKS=1")
  if(T_NO_ENTRY)
    # Run by another test only.
    return()
  elseif(NOT T_SHARDS OR T_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    set(entries ${name})
  else()
    set(entries)
    set(alone)
    if(T_ALONE)
      string(REPLACE ";" "," alone "${T_ALONE}")
      set(alone ";SV_SHARD_ALONE=${alone}")
    endif()
    math(EXPR last "${T_SHARDS} - 1")
    foreach(i RANGE ${last})
      math(EXPR n "${i} + 1")
      set(entry ${name}_${n}of${T_SHARDS})
      add_test(NAME ${entry} COMMAND ${name} --gtest_color=no)
      set_tests_properties(${entry} PROPERTIES
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}${alone}")
      list(APPEND entries ${entry})
    endforeach()
    set_property(GLOBAL PROPERTY SV_ENTRIES_${name} ${entries})
  endif()
  sv_slot_test(${entries})
  # ctest starts the costliest entries first (from its record of earlier runs, else from this):
  # a long one started last would keep the run waiting alone.
  list(LENGTH T_COST costs)
  list(LENGTH entries n)
  if(costs GREATER 1)
    if(NOT costs EQUAL n)
      message(FATAL_ERROR "${name}: ${costs} costs for ${n} entries")
    endif()
    foreach(e c IN ZIP_LISTS entries T_COST)
      set_tests_properties(${e} PROPERTIES COST ${c})
    endforeach()
  elseif(T_COST)
    set_tests_properties(${entries} PROPERTIES COST ${T_COST})
  elseif(T_SHARDS GREATER 1)
    set_tests_properties(${entries} PROPERTIES COST 60)
  endif()
  if(T_LABELS)
    set_tests_properties(${entries} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# sv_folder_tests(NAME [LINK libs...] [SHARDS n [ALONE parts...]] [COST seconds...]): one executable
# of every tests/*_test.cpp of the calling folder.
function(sv_folder_tests name)
  cmake_parse_arguments(F "" "SHARDS" "LINK;ALONE;COST" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(srcs)
    sv_gtest(${name} SOURCES ${srcs} LINK ${F_LINK} SHARDS ${F_SHARDS} ALONE ${F_ALONE} COST ${F_COST})
  endif()
endfunction()

# sv_language_library(NAME RC): the resource-only language library NAME.DLL in the program's
# folder (no code and no imports: the modules map it as data).
function(sv_language_library name rc)
  add_library(${name} SHARED ${rc})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".DLL" LINKER_LANGUAGE C)
  target_link_options(${name} PRIVATE -nostdlib -Wl,-e,0)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  sv_product_file(${name})
endfunction()

# One resource script per module. The linker merges the resources of several scripts so that
# names beginning with '_' sort before letters, while the loader looks names up in upper-case
# order and then misses some ("LANGSELBOX" beside "_YRLOG"). So each binary that links the
# common class library, or has more than one script, compiles one generated script that
# #includes its own scripts and the common ones (common/CLS_Language.rc).
function(sv_merge_resources target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(links ${target} LINK_LIBRARIES)
  set(common FALSE)
  if(links AND "sv_common" IN_LIST links)
    set(common TRUE)
  endif()
  set(scripts)
  set(others)
  foreach(s ${srcs})
    if(s MATCHES "\\.rc$")
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${dir})
      list(APPEND scripts ${abs})
    else()
      list(APPEND others ${s})
    endif()
  endforeach()
  if(common)
    list(APPEND scripts ${CMAKE_SOURCE_DIR}/common/CLS_Language.rc)
  endif()
  list(LENGTH scripts n)
  if(n LESS 2 AND NOT common)
    return()
  endif()
  set(content "// Generated: the resource scripts of ${target} as one script.\n")
  set(folders)
  foreach(rc ${scripts})
    get_filename_component(folder ${rc} DIRECTORY)
    list(APPEND folders ${folder})
    # Each script starts in the compiler's default language, as it would on its own.
    string(APPEND content "LANGUAGE 9, 1\n#include \"${rc}\"\n")
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(merged ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  file(CONFIGURE OUTPUT ${merged} CONTENT "${content}")
  set_property(TARGET ${target} PROPERTY SOURCES ${others} ${merged})
  # The scripts and headers read, at every level of includes, come from the preprocessor's
  # dependency file (CMAKE_DEPFILE_FLAGS_RC). The scripts and pieces beside them stay named, and
  # so do the files a script's own sources were given (the pictures it names, which the
  # resource compiler reads itself): the merged script replaces those sources.
  set(depends ${scripts})
  foreach(folder ${folders})
    if(NOT folder STREQUAL CMAKE_SOURCE_DIR)
      file(GLOB_RECURSE more CONFIGURE_DEPENDS ${folder}/*.rc ${folder}/*.rci ${folder}/*Res.h ${folder}/*Resource.h)
      list(APPEND depends ${more})
    endif()
  endforeach()
  foreach(rc ${scripts})
    get_source_file_property(own ${rc} TARGET_DIRECTORY ${target} OBJECT_DEPENDS)
    if(own)
      list(APPEND depends ${own})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES depends)
  set_source_files_properties(${merged} TARGET_DIRECTORY ${target} PROPERTIES
    INCLUDE_DIRECTORIES "${folders}" OBJECT_DEPENDS "${depends}")
endfunction()

# sv_all_targets(OUT DIR): the targets made in DIR and in every folder below it.
function(sv_all_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s ${subs})
    sv_all_targets(below ${s})
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# sv_merge_resources for every target below dir.
function(sv_merge_all_resources dir)
  sv_all_targets(targets ${dir})
  foreach(t ${targets})
    sv_merge_resources(${t})
  endforeach()
endfunction()
