include(GenerateExportHeader)

# vesk_library(name SOURCES ... [PUBLIC ...] [PRIVATE ...] [STATIC])
# A shared library with include/<name>/ as its public include directory and
# one generated export header <name>/<name>_export.h (macro <NAME>_EXPORT).
function(vesk_library name)
  cmake_parse_arguments(A "STATIC" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(A_STATIC)
    add_library(${name} STATIC ${A_SOURCES})
  else()
    add_library(${name} SHARED ${A_SOURCES})
    # Installed with vesk (packaging/), each in its place below the output folder.
    set_property(GLOBAL APPEND PROPERTY VESK_SHIPPED_LIBRARIES ${name})
  endif()
  string(REPLACE "-" "_" ident ${name})
  string(TOUPPER ${ident} IDENT)
  generate_export_header(${name}
    BASE_NAME ${IDENT}
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/include/${name}/${name}_export.h)
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_BINARY_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
endfunction()

# vesk_test(name SOURCES ... DEPENDS ... [LABELS ...] [WRAPPER cmd ...] [TIMEOUT s])
# A GoogleTest executable registered with CTest; tests run with a private
# XDG data and runtime folder and the offscreen Qt platform.
function(vesk_test name)
  if(NOT VESK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPENDS;LABELS;WRAPPER" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/src)
  add_test(NAME ${name} COMMAND ${A_WRAPPER} $<TARGET_FILE:${name}>)
  vesk_test_environment(${name} "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software" "${A_TIMEOUT}" "${A_LABELS}")
endfunction()

# The software GL driver of the X server the GUI tests run on (Xvfb).
if(VESK_SANITIZE MATCHES "address")
  find_file(VESK_GL_DRIVER swrast_dri.so PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib/dri
            NO_DEFAULT_PATH)
endif()

# vesk_test_environment(name qt-env timeout labels): the properties every test shares.
function(vesk_test_environment name qtenv timeout labels)
  if(NOT timeout)
    set(timeout 300)
  endif()
  # Nothing a test writes reaches the user's own data folder.
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home}/data ${home}/config ${home}/runtime)
  file(CHMOD ${home}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(env "${qtenv};XDG_DATA_HOME=${home}/data;XDG_CONFIG_HOME=${home}/config;XDG_RUNTIME_DIR=${home}/runtime;VESK_SOURCE_DIR=${CMAKE_SOURCE_DIR};VESK_BIN_DIR=${VESK_BIN_DIR}")
  if(VESK_SANITIZE MATCHES "address")
    # Qt's plugins keep some allocations until exit; preload wrappers come before the runtime.
    list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
                    "ASAN_OPTIONS=verify_asan_link_order=0")
    # Mesa unloads its GL driver when the display closes, so what the driver's globals
    # still hold looks leaked, from frames no one can name. Kept loaded, it is reachable.
    # The end-to-end run's vesk inherits the preload and draws through the same driver.
    if(labels MATCHES "(^|;)(gui|e2e)(;|$)" AND VESK_GL_DRIVER)
      list(APPEND env "LD_PRELOAD=${VESK_GL_DRIVER}")
    endif()
  endif()
  # A GoogleTest case that skipped shows as skipped, not as passed.
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${timeout}
    LABELS "${labels}"
    ENVIRONMENT "${env}"
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()

# vesk_gui_test(name [QUICK dir] SOURCES ... DEPENDS ... [LABELS ...] [TIMEOUT s])
# A test that renders: it runs on the xcb platform with the default (OpenGL)
# scene graph, since offscreen grabs are blank, so it needs a display;
# ./test.sh runs ctest inside xvfb-run. The QML modules of the output folder
# are on QML2_IMPORT_PATH. With QUICK the executable is a Qt Quick Test runner
# over the tst_*.qml files of dir (relative to the current source folder): it
# publishes a QbTheme as "theme" in every engine and fails on any QML warning
# (a TestCase whose controls take input sets `visible: true`: it hides itself).
# Without QUICK it is a GoogleTest whose main opens a QGuiApplication.
# Labelled "gui", so `ctest -LE gui` skips them where no display is at hand; run
# ctest inside `xvfb-run -a -s "-screen 0 1600x1000x24 -noreset"` to have one.
function(vesk_gui_test name)
  if(NOT VESK_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "QUICK;TIMEOUT" "SOURCES;DEPENDS;LABELS" ${ARGN})
  # The mains are object libraries of quibelclient-control's test support.
  if(A_QUICK)
    add_executable(${name} ${A_SOURCES} $<TARGET_OBJECTS:quibelclient-control-quicktest-main>)
    target_link_libraries(${name} PRIVATE ${A_DEPENDS} quibelclient-control-testsupport Qt5::QuickTest)
    add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}> -input ${CMAKE_CURRENT_SOURCE_DIR}/${A_QUICK})
  else()
    add_executable(${name} ${A_SOURCES} $<TARGET_OBJECTS:quibelclient-control-guitest-main>)
    target_link_libraries(${name} PRIVATE ${A_DEPENDS} quibelclient-control-testsupport GTest::gmock GTest::gtest)
    add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}>)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/src)
  vesk_window_test_environment(${name} "${A_TIMEOUT}" "${A_LABELS}")
endfunction()

# vesk_window_test_environment(name [timeout [labels]]): a test that renders, as vesk_gui_test
# sets it up; also for a vesk_test whose client opens the product's window.
function(vesk_window_test_environment name)
  set(timeout "")
  set(labels "")
  if(ARGC GREATER 1)
    set(timeout "${ARGV1}")
  endif()
  if(ARGC GREATER 2)
    set(labels "${ARGV2}")
  endif()
  # The QML plug-ins are loaded at run time, so the test waits for all of them.
  foreach(plugin quibelclient-control quibelclient-bodeplotcontrol quibelclient-flyoutcontrol quibelclient-audiocontrol)
    if(TARGET ${plugin})
      add_dependencies(${name} ${plugin})
    endif()
  endforeach()
  vesk_test_environment(${name} "QT_QPA_PLATFORM=xcb;QML2_IMPORT_PATH=${VESK_BIN_DIR}" "${timeout}" "gui;${labels}")
  # One X server without a window manager: windows of parallel tests would take the
  # keyboard focus from each other, so GUI tests run one at a time (others beside them).
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK vesk-x-display)
endfunction()

# vesk_bench(name [WINDOWS] SOURCES ... DEPENDS ...): a Google Benchmark executable. Its figures
# are read from full runs; the test ${name}-smoke runs every benchmark of it once, briefly
# (VESK_BENCH_SMOKE set, a short minimum time), so that one which no longer runs to its end
# fails the suite. WINDOWS: it opens windows, and runs as the tests that render do.
function(vesk_bench name)
  if(NOT VESK_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "WINDOWS" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
  if(VESK_BUILD_TESTS)
    add_test(NAME ${name}-smoke COMMAND $<TARGET_FILE:${name}> --benchmark_min_time=0.001)
    if(A_WINDOWS)
      vesk_test_environment(${name}-smoke "QT_QPA_PLATFORM=xcb;QML2_IMPORT_PATH=${VESK_BIN_DIR}" 600 "gui;bench")
      set_tests_properties(${name}-smoke PROPERTIES RESOURCE_LOCK vesk-x-display)
    else()
      vesk_test_environment(${name}-smoke "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software" 600 bench)
    endif()
    get_test_property(${name}-smoke ENVIRONMENT env)
    # A benchmark that gave up (SkipWithError) fails the run as one that crashed does.
    set_tests_properties(${name}-smoke PROPERTIES ENVIRONMENT "${env};VESK_BENCH_SMOKE=1"
                                                  FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  endif()
endfunction()
