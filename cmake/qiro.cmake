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

# qiro_tests(<component target> [DEPS <libs...>])
# Every tests/*_test.cpp becomes its own GoogleTest executable and ctest entry,
# so one failing suite never hides the others.
function(qiro_tests component)
  if(NOT QIRO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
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
  foreach(source IN LISTS test_sources)
    get_filename_component(name ${source} NAME_WE)
    set(exe ${component}_${name})
    add_executable(${exe} ${source})
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_compile_options(${exe} PRIVATE ${QIRO_WARNINGS})
    target_link_libraries(${exe} PRIVATE ${component} ${support} ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES TIMEOUT 600)
  endforeach()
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
