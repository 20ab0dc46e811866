# The Windows program pressing catalogues on the test server under Wine,
# through the Windows Firebird client scripts/fbclient-windows builds
# (BARRAS_WINDOWS_FBCLIENT, which scripts/test sets). The server and its
# login come from the environment scripts/fbserver exports.
set(BARRAS_WINDOWS_FBCLIENT "" CACHE FILEPATH "The Windows fbclient.dll the Windows press tests load")
if(NOT BARRAS_WINDOWS_FBCLIENT)
  return()
endif()

# The test relay as a program the shell tests drive (relay/RelayTool.cpp).
find_package(Threads REQUIRED)
add_executable(barras_relay_tool relay/RelayTool.cpp ${PROJECT_SOURCE_DIR}/tests/support/TcpRelay.cpp)
target_include_directories(barras_relay_tool PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(barras_relay_tool PRIVATE Threads::Threads)

# The window's presses look for the program's windows: they get a prefix of
# their own (press/96), so they take turns only with each other, beside the
# window tests of 96/.
set(press_prefixes ${prefixes}/press)
add_test(NAME Windows.MakePressWinePrefix COMMAND ${here}/make-prefixes 96 ${press_prefixes})
add_test(NAME Windows.StopPressWine COMMAND ${here}/stop-wine ${press_prefixes} ${CMAKE_CURRENT_BINARY_DIR}/no-display)
set_tests_properties(Windows.MakePressWinePrefix PROPERTIES FIXTURES_SETUP PressWinePrefix)
set_tests_properties(Windows.StopPressWine PROPERTIES FIXTURES_CLEANUP PressWinePrefix)
set(press_tests Windows.MakePressWinePrefix Windows.StopPressWine)

foreach(case press cancel refused lost-server)
  string(REPLACE "-" "" name ${case})
  set(test Windows.ServerPress.Window.${name})
  add_test(NAME ${test} COMMAND ${here}/server-window-test ${case})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "PressWinePrefix;WineDisplay"
    RESOURCE_LOCK wine_desktop_press)
  list(APPEND press_tests ${test})
endforeach()
foreach(case press preview list labels refused non-ascii ctrl-c)
  string(REPLACE "-" "" name ${case})
  set(test Windows.ServerPress.Console.${name})
  add_test(NAME ${test} COMMAND ${here}/server-console-test ${case})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "WinePrefix;WineDisplay")
  list(APPEND press_tests ${test})
endforeach()

# As the other Windows tests: every Wine call is bounded (wine-settings.sh).
set_tests_properties(${press_tests} PROPERTIES LABELS windows TIMEOUT 600
  ENVIRONMENT "${environment};BARRAS_WINDOWS_FBCLIENT=${BARRAS_WINDOWS_FBCLIENT};BARRAS_WINE_PRESS_PREFIX=${press_prefixes}/96;BARRAS_RELAY_TOOL=$<TARGET_FILE:barras_relay_tool>")
set_tests_properties(Windows.MakePressWinePrefix Windows.ServerPress.Window.press Windows.ServerPress.Window.cancel
  Windows.ServerPress.Window.refused Windows.ServerPress.Window.lostserver PROPERTIES COST 5000)
