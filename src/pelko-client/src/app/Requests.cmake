# What the client sends and what it is told: the event and response actions, the intake of
# server events, and the request API.
target_sources(pelko-client PRIVATE
  include/pelko-client/app/ApiActions.h src/app/ApiActions.cpp
  include/pelko-client/app/EventIntake.h src/app/EventIntake.cpp
  include/pelko-client/app/ApiTables.h include/pelko-client/app/Api.h src/app/Api.cpp)

# At the Hux boundary: the product's client over a real DEALER to a ROUTER the test binds.
vesk_test(pelko-client-api-tests
  SOURCES tests/api/ApiRequestTest.cpp tests/api/ApiResponseTest.cpp tests/api/EventIntakeTest.cpp
          tests/api/ApiTestSupport.h tests/payload/RawTable.h
  DEPENDS pelko-client quibelclient-hux quibelclient-action)
if(TARGET pelko-client-api-tests)
  target_include_directories(pelko-client-api-tests PRIVATE ${CMAKE_SOURCE_DIR}/src/quibelclient-hux/tests
                                                            ${CMAKE_CURRENT_SOURCE_DIR}/tests/payload)
endif()

# Against the real in-process server stack: the framework's application on a real Hux server,
# and the product's entities published by the subscription service.
if(TARGET quibelserver-application AND TARGET pelko-server)
  vesk_test(pelko-client-api-server-tests
    SOURCES tests/api/ApiServerTest.cpp tests/api/ApiTestSupport.h
    DEPENDS pelko-client quibelclient-hux quibelclient-action quibelserver-application pelko-server quibelserver-stack)
  if(TARGET pelko-client-api-server-tests)
    target_include_directories(pelko-client-api-server-tests PRIVATE ${CMAKE_SOURCE_DIR}/src/quibelclient-hux/tests)
  endif()
endif()
