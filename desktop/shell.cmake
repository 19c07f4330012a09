# The GTK-free core of the Linux shell: configuration, capability table,
# embedded assets and their serving.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(SHELL_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(SHELL_BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)

# Build tool: folder -> generated asset table.
add_executable(qiro-embed-assets ${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_assets.cpp)
target_include_directories(qiro-embed-assets PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_options(qiro-embed-assets PRIVATE ${QIRO_WARNINGS})
target_link_libraries(qiro-embed-assets PRIVATE PkgConfig::SHELL_BROTLIENC)

# The built web interface when there is one, else the stub page. Both globs
# are re-checked at build time, so building the interface later switches the
# table over on the next build.
set(QIRO_WEB_DIST ${CMAKE_SOURCE_DIR}/frontend/dist)
set(QIRO_WEB_STUB ${CMAKE_CURRENT_SOURCE_DIR}/stub)
file(GLOB_RECURSE qiro_dist_files CONFIGURE_DEPENDS ${QIRO_WEB_DIST}/*)
file(GLOB_RECURSE qiro_stub_files CONFIGURE_DEPENDS ${QIRO_WEB_STUB}/*)
if(qiro_dist_files)
  set(qiro_asset_root ${QIRO_WEB_DIST})
  set(qiro_asset_files ${qiro_dist_files})
else()
  set(qiro_asset_root ${QIRO_WEB_STUB})
  set(qiro_asset_files ${qiro_stub_files})
endif()
message(STATUS "qiro: embedding web assets from ${qiro_asset_root}")

set(qiro_asset_table ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${qiro_asset_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:qiro-embed-assets> ${qiro_asset_root} ${qiro_asset_table}
  DEPENDS qiro-embed-assets ${qiro_asset_files}
  COMMENT "Compressing web assets from ${qiro_asset_root}"
  VERBATIM)

file(GLOB qiro_shell_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/*.cpp)
add_library(qiro_shell_core STATIC ${qiro_shell_sources} ${qiro_asset_table})
target_include_directories(qiro_shell_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_options(qiro_shell_core PRIVATE ${QIRO_WARNINGS})
target_link_libraries(qiro_shell_core PUBLIC PkgConfig::SHELL_BROTLIDEC fmt::fmt nlohmann_json::nlohmann_json
                                      PRIVATE OpenSSL::Crypto)
qiro_unity(qiro_shell_core)
# The generated table alone: a rebuilt interface recompiles it and no more.
set_source_files_properties(${qiro_asset_table} TARGET_DIRECTORY qiro_shell_core PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
if(QIRO_DEV_FRONTEND)
  target_compile_definitions(qiro_shell_core PRIVATE QIRO_DEV_FRONTEND)
  message(STATUS "qiro: the window loads the interface from the development server")
endif()

if(QIRO_TESTS)
  file(GLOB qiro_shell_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/*_test.cpp)
  qiro_test_program(qiro_shell_tests PREFIX qiro_shell_ SOURCES ${qiro_shell_tests}
                    LIBS qiro_shell_core PkgConfig::SHELL_BROTLIENC qiro_testing)
endif()

# The GTK 3 / WebKitGTK 4.1 window, its scheme and call channel, the shell's
# plugins and the application handle. Only the start-up links it; the command
# layer reaches it through the application handle.
pkg_check_modules(SHELL_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
file(GLOB qiro_gtk_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/gtk/*.cpp)
# The end-to-end harness (--test-control) exists in test builds only.
if(NOT QIRO_TESTS)
  list(FILTER qiro_gtk_sources EXCLUDE REGEX "/test_control\\.cpp$")
endif()
add_library(desktop_gtk STATIC ${qiro_gtk_sources})
if(QIRO_TESTS)
  target_compile_definitions(desktop_gtk PUBLIC QIRO_TEST_CONTROL)
endif()
target_include_directories(desktop_gtk PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_compile_options(desktop_gtk PRIVATE ${QIRO_WARNINGS})
# The start-up benchmark's mark: a benchmark build writes one line to
# standard error when the interface has painted its first frame.
if(QIRO_BENCH)
  target_compile_definitions(desktop_gtk PRIVATE QIRO_STARTUP_MARK)
endif()
target_link_libraries(desktop_gtk PUBLIC qiro_shell_core PkgConfig::SHELL_WEBKIT)
qiro_unity(desktop_gtk ALONE src/gtk/main_window.cpp)

# The window with a stand-in dispatcher that answers a few test commands:
# for trying the shell by hand and for the end-to-end harness.
add_executable(qiro-shell-demo ${CMAKE_CURRENT_SOURCE_DIR}/tools/shell_demo.cpp)
target_compile_options(qiro-shell-demo PRIVATE ${QIRO_WARNINGS})
target_link_libraries(qiro-shell-demo PRIVATE desktop_gtk)

# The application: the window with the command surface and the start-up.
add_executable(qiro ${CMAKE_CURRENT_SOURCE_DIR}/tools/qiro_main.cpp)
target_compile_options(qiro PRIVATE ${QIRO_WARNINGS})
target_link_libraries(qiro PRIVATE desktop_gtk desktop)
# A test build reads the stand-in server's client configuration
# (--test-server-config), to run the pinned road in the window.
if(QIRO_TESTS)
  target_link_libraries(qiro PRIVATE devserver)
endif()

if(QIRO_TESTS)
  # What `make install` puts on the machine, installed into a scratch folder.
  find_program(QIRO_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
  add_test(NAME desktop_install_test
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/test-install.sh $<TARGET_FILE:qiro> ${QIRO_WEB_DIST})
  set_tests_properties(desktop_install_test PROPERTIES TIMEOUT 120)

  # Window tests: the real window in process, under a virtual X server. GTK
  # and its libraries keep their one-time allocations to the end of the
  # process, so leak reports are off for these tests only.
  pkg_check_modules(SHELL_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  find_program(QIRO_XVFB_RUN xvfb-run REQUIRED)
  file(GLOB qiro_gtk_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gtk/*_test.cpp)
  file(GLOB qiro_gtk_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gtk/support/*.cpp)
  # The window fixture, compiled once for all the window test programs.
  add_library(qiro_gtk_test_support STATIC ${qiro_gtk_test_sources})
  target_include_directories(qiro_gtk_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_options(qiro_gtk_test_support PRIVATE ${QIRO_WARNINGS})
  target_link_libraries(qiro_gtk_test_support PUBLIC desktop_gtk PkgConfig::SHELL_BROTLIENC PkgConfig::SHELL_HTTPLIB GTest::gtest)
  qiro_unity(qiro_gtk_test_support)
  # One program for the window tests, but the window's own: its main() runs
  # phases of a case in child processes of its own program.
  set(qiro_window_test ${CMAKE_CURRENT_SOURCE_DIR}/tests/gtk/window_test.cpp)
  list(REMOVE_ITEM qiro_gtk_tests ${qiro_window_test})
  set(qiro_gtk_test_properties TIMEOUT 900 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  qiro_test_program(qiro_gtk_tests PREFIX qiro_gtk_ SOURCES ${qiro_gtk_tests} ${CMAKE_CURRENT_SOURCE_DIR}/tests/gtk/main.cpp
                    ALONE tests/gtk/page_recovery_test.cpp tests/gtk/test_control_test.cpp
                    OWN_MAIN LIBS qiro_gtk_test_support calyra_core LAUNCHER ${QIRO_XVFB_RUN} -a
                    PROPERTIES ${qiro_gtk_test_properties})
  qiro_test_program(qiro_gtk_window_tests PREFIX qiro_gtk_ SOURCES ${qiro_window_test} OWN_MAIN
                    LIBS qiro_gtk_test_support LAUNCHER ${QIRO_XVFB_RUN} -a PROPERTIES ${qiro_gtk_test_properties})
  # The programs start the demo shell, the application and the stand-in
  # server; the long command's cases seed the signed-in user's database file
  # directly (calyra_core).
  foreach(program IN ITEMS qiro_gtk_tests qiro_gtk_window_tests)
    target_compile_definitions(${program} PRIVATE QIRO_SHELL_DEMO="$<TARGET_FILE:qiro-shell-demo>"
                                                  QIRO_APP="$<TARGET_FILE:qiro>"
                                                  QIRO_DEVSERVER="$<TARGET_FILE:qiro-devserver>"
                                                  QIRO_WINDOW_SNAPSHOTS="${CMAKE_BINARY_DIR}/window-snapshots")
    add_dependencies(${program} qiro-shell-demo qiro qiro-devserver)
  endforeach()
endif()
