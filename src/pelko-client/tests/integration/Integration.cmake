# The client's handlers against the real in-process server stack: the product module with its
# services and controllers, its serial discovery over a pty amplifier simulator, projects on disk.
if(TARGET pelko-server AND TARGET quibeldevices-pelko-simulator)
  vesk_test(pelko-client-integration-tests
    SOURCES tests/integration/ProductStack.h tests/integration/RackProjectTest.cpp
            tests/integration/GroupEditTest.cpp tests/integration/ProjectFileTest.cpp
            tests/integration/SimulatedAmplifierTest.cpp tests/integration/FaultJournalTest.cpp
            tests/integration/GoOnlinePreviewTest.cpp tests/integration/UnsavedTest.cpp
            tests/integration/OnlineFaderTest.cpp tests/integration/ReconnectTest.cpp
            tests/integration/JournalLoadTest.cpp
    DEPENDS pelko-client pelko-server quibeldevices-pelko-simulator quibelclient-hux quibelclient-action
            Boost::filesystem quibelcommon-common-testsupport quibelserver-common nlohmann_json::nlohmann_json)
  # The main window on the display over the same stack: what the user sees of it.
  vesk_test(pelko-client-window-tests
    SOURCES tests/integration/ProductStack.h tests/integration/WindowStack.h
            tests/integration/LostAmplifierWindowTest.cpp tests/integration/FaultJournalWindowTest.cpp
            tests/integration/GoOnlinePreviewWindowTest.cpp tests/integration/ProjectLoadWindowTest.cpp
            tests/integration/FileDialogWindowTest.cpp tests/integration/RecentProjectsWindowTest.cpp
            tests/integration/FaultJournalRecordWindowTest.cpp tests/integration/KeysWindowTest.cpp
            tests/integration/ProjectCopyWindowTest.cpp tests/integration/RackReopenWindowTest.cpp
            tests/integration/JournalShow.h tests/integration/SavedProject.h
            tests/integration/FaultJournalAmplifiersWindowTest.cpp tests/integration/ChangedFileWindowTest.cpp
    DEPENDS pelko-client pelko-server quibeldevices-pelko-simulator quibelclient-hux quibelclient-action
            Qt5::Quick Qt5::Test Qt5::Widgets Boost::filesystem quibelcommon-common-testsupport
            quibelserver-common nlohmann_json::nlohmann_json)
  if(TARGET pelko-client-window-tests)
    target_include_directories(pelko-client-window-tests PRIVATE
      ${CMAKE_SOURCE_DIR}/src/quibelclient-hux/tests ${CMAKE_SOURCE_DIR}/src/pelko-server/tests/service)
    vesk_window_test_environment(pelko-client-window-tests)
  endif()
  if(TARGET pelko-client-integration-tests)
    target_include_directories(pelko-client-integration-tests PRIVATE
      ${CMAKE_SOURCE_DIR}/src/quibelclient-hux/tests ${CMAKE_SOURCE_DIR}/src/pelko-server/tests/service
      ${CMAKE_SOURCE_DIR}/src/vesk/tests)
    # One test starts the built vesk itself.
    if(NOT VESK_ONLY OR "vesk" IN_LIST VESK_ONLY)
      add_dependencies(pelko-client-integration-tests vesk)
      target_compile_definitions(pelko-client-integration-tests PRIVATE VESK_EXECUTABLE="$<TARGET_FILE:vesk>")
    endif()
  endif()
endif()

# The product's window on the real stack with a simulated amplifier: what the screens draw of
# the amplifier's values, read by pixels.
if(TARGET pelko-server AND TARGET quibeldevices-pelko-simulator)
  vesk_test(pelko-client-live-window-tests
    SOURCES tests/integration/ProductStack.h tests/integration/MeterWindowTest.cpp
    DEPENDS pelko-client pelko-server quibeldevices-pelko-simulator quibelclient-hux quibelclient-action
            Qt5::Quick Qt5::Test Boost::filesystem)
  if(TARGET pelko-client-live-window-tests)
    target_include_directories(pelko-client-live-window-tests PRIVATE
      ${CMAKE_SOURCE_DIR}/src/quibelclient-hux/tests ${CMAKE_SOURCE_DIR}/src/pelko-server/tests/service)
    foreach(plugin quibelclient-control quibelclient-bodeplotcontrol quibelclient-flyoutcontrol quibelclient-audiocontrol)
      if(TARGET ${plugin})
        add_dependencies(pelko-client-live-window-tests ${plugin})
      endif()
    endforeach()
    vesk_test_environment(pelko-client-live-window-tests "QT_QPA_PLATFORM=xcb;QML2_IMPORT_PATH=${VESK_BIN_DIR}" "" "gui")
    set_tests_properties(pelko-client-live-window-tests PROPERTIES RESOURCE_LOCK vesk-x-display)
  endif()
endif()
