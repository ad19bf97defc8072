# The client's handlers against the real in-process server stack: the product module with its
# services and controllers, its serial discovery over a pty amplifier simulator, projects on disk.
if(TARGET pelko-server AND TARGET quibeldevices-pelko-simulator)
  vesk_test(pelko-client-integration-tests
    SOURCES tests/integration/ProductStack.h tests/integration/RackProjectTest.cpp
            tests/integration/GroupEditTest.cpp tests/integration/ProjectFileTest.cpp
    DEPENDS pelko-client pelko-server quibeldevices-pelko-simulator quibelclient-hux quibelclient-action)
  if(TARGET pelko-client-integration-tests)
    target_include_directories(pelko-client-integration-tests PRIVATE
      ${CMAKE_SOURCE_DIR}/src/quibelclient-hux/tests ${CMAKE_SOURCE_DIR}/src/pelko-server/tests/service)
  endif()
endif()
