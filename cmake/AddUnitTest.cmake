# add_unit_test(NAME LABEL <room> [QT_MAIN] SOURCES <files...> LIBS <libs...>)
# One GoogleTest executable per unit; every test case becomes a CTest test with
# the room as label, so `ctest -L render` runs one subsystem at a time.
# QT_MAIN: the tests need a QApplication (widgets on the offscreen platform).
include(GoogleTest)
find_package(GTest REQUIRED)

function(add_unit_test name)
  cmake_parse_arguments(T "QT_MAIN" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(T_QT_MAIN)
    add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/qt_test_main.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Widgets GTest::gtest)
  else()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    QUORVANE_TEST_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    QUORVANE_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT QT_QPA_PLATFORM=offscreen
    DISCOVERY_TIMEOUT 60)
endfunction()
