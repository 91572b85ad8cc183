# lsx_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI]
#              [OFFSCREEN_CONFIG <file>] [COST <n>])
#
# Builds one GoogleTest executable and registers its tests with CTest.
# COST gives its tests CTest's COST: a parallel run with no timings of its
# own yet (a fresh build folder) starts the costlier tests first, so that
# the longest ones do not begin late and end the run alone.
# GUI tests run headless: the offscreen platform with one 1920x1080 screen
# at device pixel ratio 1, the Fusion style and the fonts the project installs.
# OFFSCREEN_CONFIG names another configuration of the offscreen platform
# (default tests/offscreen-screen.json: the same screen, windows unframed).
# Every test program runs in a private home folder that its main makes and
# removes (tests/common/private_home.h), so nothing touches the developer's
# files: GUI programs link lsx_gui_test_main, the others get lsx_test_main.
# lsx_test_code_options(<target>)
#
# The code of the tests themselves is built for a quick build rather than
# for speed or a debugger's every variable: most of a test program's time
# goes to the product code it calls, which keeps its own options. Line
# tables stay (-g1), so a failure's or a sanitizer's stack names files and
# lines. In the optimised build the tests' code takes -O1: its results are
# those of -O2 (no fused multiply-add, SSE arithmetic), in half the time.
function(lsx_test_code_options target)
  target_compile_options(${target} PRIVATE -g1 $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endfunction()

function(lsx_add_test name)
  cmake_parse_arguments(T "GUI" "OFFSCREEN_CONFIG;COST" "SOURCES;LIBS" ${ARGN})
  if(NOT T_COST)
    set(T_COST 0)
  endif()
  if(NOT T_OFFSCREEN_CONFIG)
    set(T_OFFSCREEN_CONFIG ${CMAKE_SOURCE_DIR}/tests/offscreen-screen.json)
  endif()
  add_executable(${name} ${T_SOURCES})
  lsx_test_code_options(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT lsx_gui_test_main IN_LIST T_LIBS)
    target_link_libraries(${name} PRIVATE lsx_test_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    LSX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    LSX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    LSX_BIN_DIR="${LSX_BIN_DIR}")
  add_dependencies(${name} lsx_data)
  set(env "LC_ALL=C.UTF-8")
  if(T_GUI)
    list(APPEND env
      "QT_QPA_PLATFORM=offscreen:configfile=${T_OFFSCREEN_CONFIG}"
      "QT_QPA_OFFSCREEN_NO_GLX=1"
      "QT_STYLE_OVERRIDE=Fusion"
      "QT_SCALE_FACTOR=1"
      "QT_ENABLE_HIGHDPI_SCALING=0"
      "QT_FONT_DPI=96")
  endif()
  # CTest's ENVIRONMENT property cannot carry a list through test discovery,
  # so each test executable runs (and is listed) through a small launcher
  # that sets the environment and then replaces itself with the test.
  set(launcher ${CMAKE_BINARY_DIR}/testenv/${name}.sh)
  list(JOIN env "\" \\\n  \"" envlines)
  file(WRITE ${launcher} "#!/bin/sh\nexec env \"${envlines}\" \"$@\"\n")
  file(CHMOD ${launcher} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${launcher})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${LSX_TEST_TIMEOUT} COST ${T_COST})
endfunction()

# lsx_add_test_folders()
#
# Adds every subfolder of the current source folder that has a CMakeLists.txt,
# in name order. The test tree mirrors the product tree (tests/ui/shell tests
# ui/shell), so a folder of tests may hold the tests of its subfolders too.
function(lsx_add_test_folders)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT dirs)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
