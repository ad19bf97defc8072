# The automation bridge for the end-to-end run: only in builds with tests, and even there idle
# unless VESK_AUTOMATION_SOCKET names a socket path.
if(VESK_BUILD_TESTS)
  target_sources(pelko-client PRIVATE src/automation/AutomationBridge.cpp src/automation/AutomationBridge.h
                                      src/automation/SceneWalk.h)
  target_compile_definitions(pelko-client PRIVATE VESK_AUTOMATION)

  # The bridge's own sources, since the library exports none of it.
  vesk_test(pelko-client-automation-tests
    SOURCES tests/automation/AutomationBridgeTest.cpp src/automation/AutomationBridge.cpp
            src/automation/AutomationBridge.h
    DEPENDS Qt5::Quick Qt5::Qml Qt5::Widgets)
  set_target_properties(pelko-client-automation-tests PROPERTIES AUTOMOC ON)
endif()
