# Shared helpers for the component CMake files.

set(QIRO_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 reports -Wrestrict on std::string concatenation inlined at -O2 and
  # above (GCC bug 105329), a false positive in the standard library itself.
  list(APPEND QIRO_WARNINGS -Wno-restrict)
  # With optimisation g++ 12 also reports -Wmaybe-uninitialized inside
  # std::variant's storage when a variant is moved through std::expected
  # (GCC bug 80635 and its kin); Debug builds keep the warning.
  list(APPEND QIRO_WARNINGS $<$<NOT:$<CONFIG:Debug>>:-Wno-maybe-uninitialized>)
  # The same inlining makes it report -Wfree-nonheap-object on the string a
  # moved std::variant of sql::Param frees, also a false positive.
  list(APPEND QIRO_WARNINGS $<$<NOT:$<CONFIG:Debug>>:-Wno-free-nonheap-object>)
endif()

# qiro_unity(<target> [ALONE <files below the current source folder...>])
# Compiles the target's sources in batches of QIRO_UNITY_BATCH (when
# QIRO_UNITY is on). ALONE names the sources compiled by themselves: those
# whose file-local names (an anonymous namespace's constants and helpers)
# another source of the target also defines, which a batch would see twice.
function(qiro_unity target)
  if(NOT QIRO_UNITY)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "ALONE" ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QIRO_UNITY_BATCH})
  foreach(file IN LISTS ARG_ALONE)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# qiro_component(<target> [DEPS <libs...>] [ALONE <files below src/...>])
# One static library per component: sources are every .cpp under src/,
# public headers live under include/. Its sources compile in batches
# (qiro_unity), those named by ALONE by themselves.
function(qiro_component target)
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${QIRO_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  list(TRANSFORM ARG_ALONE PREPEND src/)
  qiro_unity(${target} ALONE ${ARG_ALONE})
endfunction()

# qiro_macro_arguments(<text "MACRO(a, b,"> <macro variable> <argument variables...>)
# Splits a macro's use into its name and its first arguments.
function(qiro_macro_arguments text macro)
  string(REGEX REPLACE "[ \t\r\n]" "" text "${text}")
  string(REGEX MATCH "^[A-Z_]+" name "${text}")
  set(${macro} "${name}" PARENT_SCOPE)
  string(REGEX REPLACE "^[A-Z_]+\\(" "" text "${text}")
  string(REPLACE "," ";" values "${text}")
  foreach(variable IN LISTS ARGN)
    list(POP_FRONT values value)
    set(${variable} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

# qiro_test_suites(<source> <variable>)
# Sets <variable> to the GoogleTest filter that selects exactly the cases the
# source defines: its TEST and TEST_F suites, the instantiations of its
# parameterised suites (Prefix/Suite.Name/N) and its typed suites
# (Suite/N.Name, Prefix/Suite/N.Name).
function(qiro_test_suites source variable)
  file(READ ${source} text)
  # A suite named in a comment defines nothing.
  string(REGEX REPLACE "//[^\n]*" "" text "\n${text}")
  set(ws "[ \t\r\n]*")
  set(id "[A-Za-z_][A-Za-z0-9_]*")
  # Cases of a typed suite are named Suite/N.Name, the others Suite.Name.
  set(suites)
  set(typed_suites)
  string(REGEX MATCHALL "[\n\t ](TEST|TEST_F|TYPED_TEST)\\(${ws}${id}${ws}," hits "${text}")
  foreach(hit IN LISTS hits)
    qiro_macro_arguments("${hit}" macro suite)
    if(macro STREQUAL "TYPED_TEST")
      list(APPEND typed_suites ${suite})
    else()
      list(APPEND suites ${suite})
    endif()
  endforeach()
  string(REGEX MATCHALL "INSTANTIATE_(TYPED_)?TEST_SUITE_P\\(${ws}[A-Za-z0-9_]*${ws},${ws}${id}${ws}," hits "${text}")
  foreach(hit IN LISTS hits)
    qiro_macro_arguments("${hit}" macro prefix suite)
    if(NOT prefix STREQUAL "")
      set(suite "${prefix}/${suite}")
    endif()
    if(macro STREQUAL "INSTANTIATE_TYPED_TEST_SUITE_P")
      list(APPEND typed_suites ${suite})
    else()
      list(APPEND suites ${suite})
    endif()
  endforeach()
  list(TRANSFORM suites APPEND ".*")
  list(TRANSFORM typed_suites APPEND "/*")
  set(patterns ${suites} ${typed_suites})
  list(REMOVE_DUPLICATES patterns)
  if(NOT patterns)
    message(FATAL_ERROR "${source} defines no GoogleTest suite")
  endif()
  list(JOIN patterns ":" filter)
  set(${variable} "${filter}" PARENT_SCOPE)
endfunction()

# qiro_test_program(<program> SOURCES <test sources...> [PREFIX <entry prefix>] [LIBS <libs...>]
#                   [ALONE <files below the current source folder...>] [OWN_MAIN]
#                   [LAUNCHER <command...>] [PROPERTIES <ctest properties...>])
# One GoogleTest program for many test sources, compiled in batches
# (qiro_unity, ALONE as there): each program links the sanitizer runtime and
# its libraries once, and a batch parses the test headers once. Each source
# stays its own ctest entry <prefix><file name> that runs only the suites the
# source defines, in a process of its own, so one failing file never hides
# the others. The entry runs the program through a link named after itself:
# GoogleTest names a report written into a folder (GTEST_OUTPUT=xml:<dir>/)
# after the program it ran as, and entries running at once must not share
# one. A further entry, <program>_partition, checks that the entries together
# run every case of the program, each exactly once. OWN_MAIN: the sources
# bring their main() (else GoogleTest's runs); LAUNCHER runs before each
# entry's program (a virtual X server, say).
function(qiro_test_program program)
  cmake_parse_arguments(ARG "OWN_MAIN" "PREFIX" "SOURCES;LIBS;ALONE;LAUNCHER;PROPERTIES" ${ARGN})
  add_executable(${program} ${ARG_SOURCES})
  target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_options(${program} PRIVATE ${QIRO_WARNINGS})
  target_link_libraries(${program} PRIVATE ${ARG_LIBS} GTest::gtest)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${program} PRIVATE GTest::gtest_main)
  endif()
  qiro_unity(${program} ALONE ${ARG_ALONE})
  if(QIRO_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes its test sources, and g++ then takes a fixture in a
    # source's anonymous namespace, the base of that source's TEST_F
    # classes, for one declared in a header that many sources include.
    target_compile_options(${program} PRIVATE -Wno-subobject-linkage)
  endif()
  set(entries "")
  foreach(source IN LISTS ARG_SOURCES)
    if(NOT source MATCHES "_test\\.cpp$")
      continue()
    endif()
    get_filename_component(name ${source} NAME_WE)
    set(entry ${ARG_PREFIX}${name})
    qiro_test_suites(${source} filter)
    file(CREATE_LINK ${program} ${CMAKE_CURRENT_BINARY_DIR}/${entry} SYMBOLIC)
    add_test(NAME ${entry} COMMAND ${ARG_LAUNCHER} ${CMAKE_CURRENT_BINARY_DIR}/${entry} --gtest_filter=${filter})
    set_tests_properties(${entry} PROPERTIES TIMEOUT 600 ${ARG_PROPERTIES})
    string(APPEND entries "${entry} ${filter}\n")
  endforeach()
  set(table ${CMAKE_CURRENT_BINARY_DIR}/${program}_entries.txt)
  file(WRITE ${table} "${entries}")
  add_test(NAME ${program}_partition
           COMMAND ${ARG_LAUNCHER} ${CMAKE_SOURCE_DIR}/scripts/check-test-partition.sh $<TARGET_FILE:${program}> ${table})
  set_tests_properties(${program}_partition PROPERTIES TIMEOUT 600 ${ARG_PROPERTIES})
endfunction()

# qiro_tests(<component target> [DEPS <libs...>] [ALONE <files below tests/...>])
# Every tests/*_test.cpp of the component goes into one program,
# <component>_tests (qiro_test_program), with a ctest entry per file named
# <component>_<file name>. ALONE names the test files compiled by themselves,
# those whose file-local names another test file also defines.
function(qiro_tests component)
  if(NOT QIRO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/*.cpp)
  if(support_sources)
    add_library(${component}_test_support STATIC ${support_sources})
    target_include_directories(${component}_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_options(${component}_test_support PRIVATE ${QIRO_WARNINGS})
    target_link_libraries(${component}_test_support PUBLIC ${component} GTest::gtest ${ARG_DEPS})
    qiro_unity(${component}_test_support)
    set(support ${component}_test_support)
  endif()
  list(TRANSFORM ARG_ALONE PREPEND tests/)
  qiro_test_program(${component}_tests PREFIX ${component}_ SOURCES ${test_sources}
                    LIBS ${component} ${support} ${ARG_DEPS} ALONE ${ARG_ALONE})
endfunction()

# qiro_fuzzer(<name> <source> DEPS <libs...>)
# A libFuzzer target fuzz_<name>, built only with QIRO_FUZZ (clang). Its
# corpus lives in fuzz/<name>/corpus at the top of the tree.
function(qiro_fuzzer name source)
  if(NOT QIRO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${source})
  target_compile_options(fuzz_${name} PRIVATE ${QIRO_WARNINGS} -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  add_dependencies(fuzzers fuzz_${name})
endfunction()
