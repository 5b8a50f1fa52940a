# orv_add_module(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# Builds the static library orv_<name>. Headers are included as "<name>/File.h"
# from the src/ root. DEPS are public link dependencies (other orv_ libraries
# and Qt targets); every edge between subsystems is declared here.
function(orv_add_module name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(orv_${name} STATIC ${A_SOURCES})
  target_include_directories(orv_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(orv_${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  target_compile_definitions(orv_${name} PRIVATE QT_NO_KEYWORDS)
endfunction()

# orv_add_tests(<name> SOURCES ... DEPS ...)
# One GoogleTest executable per subsystem, test_<name>, registered with CTest.
# ORV_FIXTURES points at tests/fixtures in the source tree.
function(orv_add_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${name} ${A_SOURCES})
  target_link_libraries(test_${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(test_${name} PRIVATE
    ORV_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ORV_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
endfunction()

# orv_add_qt_test(<name> SOURCES ... DEPS ...)
# A Qt Test executable (widgets), run on the offscreen platform.
function(orv_add_qt_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(qtest_${name} ${A_SOURCES})
  target_link_libraries(qtest_${name} PRIVATE ${A_DEPS} Qt6::Test)
  target_compile_definitions(qtest_${name} PRIVATE
    ORV_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  add_test(NAME qtest_${name} COMMAND qtest_${name})
  set_tests_properties(qtest_${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8" TIMEOUT 120)
endfunction()
