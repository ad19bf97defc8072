# The client's handlers against the real in-process server stack: the product module with its
# services and controllers, its serial discovery over a pty amplifier simulator, projects on disk.
if(TARGET pelko-server AND TARGET quibeldevices-pelko-simulator)
  vesk_test(pelko-client-integration-tests
    SOURCES tests/integration/ProductStack.h tests/integration/RackProjectTest.cpp
            tests/integration/GroupEditTest.cpp tests/integration/ProjectFileTest.cpp
            tests/integration/SimulatedAmplifierTest.cpp
    DEPENDS pelko-client pelko-server quibeldevices-pelko-simulator quibelclient-hux quibelclient-action
            Boost::filesystem quibelcommon-common-testsupport)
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
