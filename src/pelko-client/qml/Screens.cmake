# The window documents' icons, and the screen test host: a Qt Quick Test runner over the
# tst_*.qml of tests/screens/qml with the real constants and user actions, an action log,
# the entity context and the product theme (see ScreenTestHost.h). Runs on xcb like
# vesk_gui_test, one GUI test at a time.
if(COMMAND vesk_icons)
  vesk_icons(pelko-client-assets TABLE ${CMAKE_CURRENT_SOURCE_DIR}/icons.table)
  add_dependencies(pelko-client pelko-client-assets)
endif()

if(VESK_BUILD_TESTS AND TARGET quibelclient-control-testsupport)
  add_executable(pelko-client-screen-tests
    tests/screens/ScreenTestMain.cpp tests/screens/ScreenTestHost.cpp tests/screens/ScreenTestHost.h
    tests/screens/EntityFixture.cpp tests/screens/EntityFixture.h)
  target_link_libraries(pelko-client-screen-tests PRIVATE
    pelko-client quibelclient-modelqmlbridge quibelclient-model quibelclient-action
    quibelclient-control-testsupport Qt5::QuickTest Qt5::Quick)
  target_include_directories(pelko-client-screen-tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/src)
  set_target_properties(pelko-client-screen-tests PROPERTIES AUTOMOC ON)
  foreach(plugin quibelclient-control quibelclient-bodeplotcontrol quibelclient-flyoutcontrol quibelclient-audiocontrol)
    if(TARGET ${plugin})
      add_dependencies(pelko-client-screen-tests ${plugin})
    endif()
  endforeach()
  add_test(NAME pelko-client-screen-tests
           COMMAND $<TARGET_FILE:pelko-client-screen-tests> -input ${CMAKE_CURRENT_SOURCE_DIR}/tests/screens/qml)
  vesk_test_environment(pelko-client-screen-tests "QT_QPA_PLATFORM=xcb;QML2_IMPORT_PATH=${VESK_BIN_DIR}" "" "gui")
  set_tests_properties(pelko-client-screen-tests PROPERTIES RESOURCE_LOCK vesk-x-display)
endif()

# A click on a screen of the running client, through the real user actions and handlers, as
# the request a ROUTER in the server's place receives.
vesk_test(pelko-client-roundtrip-tests
  SOURCES tests/roundtrip/ScreenRoundTripTest.cpp
  DEPENDS pelko-client quibelclient-hux Qt5::Quick Qt5::Test)
if(TARGET pelko-client-roundtrip-tests)
  target_include_directories(pelko-client-roundtrip-tests PRIVATE ${CMAKE_SOURCE_DIR}/src/quibelclient-hux/tests
                                                                  ${CMAKE_CURRENT_SOURCE_DIR}/tests/api
                                                                  ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  vesk_window_test_environment(pelko-client-roundtrip-tests)
endif()
