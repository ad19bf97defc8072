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
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # Nothing a test writes reaches the user's own data folder.
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home}/data ${home}/runtime)
  file(CHMOD ${home}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(env "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;XDG_DATA_HOME=${home}/data;XDG_RUNTIME_DIR=${home}/runtime;VESK_SOURCE_DIR=${CMAKE_SOURCE_DIR};VESK_BIN_DIR=${VESK_BIN_DIR}")
  if(VESK_SANITIZE MATCHES "address")
    # Qt's plugins keep some allocations until exit; preload wrappers come before the runtime.
    list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
                    "ASAN_OPTIONS=verify_asan_link_order=0")
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${A_TIMEOUT}
    LABELS "${A_LABELS}"
    ENVIRONMENT "${env}")
endfunction()

# vesk_bench(name SOURCES ... DEPENDS ...): a Google Benchmark executable (not a test).
function(vesk_bench name)
  if(NOT VESK_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
