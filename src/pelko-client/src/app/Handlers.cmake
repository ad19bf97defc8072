# The action-handler frame and the application, rack, amplifier and supervision handlers.
target_sources(pelko-client PRIVATE
  include/pelko-client/app/HandlerFrame.h src/app/HandlerFrame.cpp
  include/pelko-client/app/Handlers.h src/app/ApplicationActionHandler.cpp src/app/RackScreenActionHandler.cpp
  include/pelko-client/app/RecentProjects.h src/app/RecentProjects.cpp
  src/app/AmplifierScreenActionHandler.cpp src/app/SupervisionScreenActionHandler.cpp)
# The processing-block views and the group, operate and operate-equaliser handlers.
target_sources(pelko-client PRIVATE
  include/pelko-client/app/BlockViews.h src/app/BlockViews.cpp include/pelko-client/app/GroupHandlers.h
  src/app/GroupScreens.h src/app/GroupScreens.cpp src/app/ConfigGroupScreenActionHandler.cpp
  src/app/ConfigGroupPeqScreenActionHandler.cpp src/app/ControlGroupScreenActionHandler.cpp
  src/app/OperateScreenActionHandler.cpp src/app/OperatePeqScreenActionHandler.cpp
  include/pelko-client/app/ProductHandlers.h src/app/ProductHandlers.cpp)

# Scenarios over the real dispatcher, handlers, request API and Hux client against a ROUTER the
# test binds and plays the server with.
vesk_test(pelko-client-handler-tests
  SOURCES tests/handlers/HandlerFixture.h tests/handlers/FrameTest.cpp tests/handlers/ApplicationHandlerTest.cpp
          tests/handlers/ScreenHandlerTest.cpp tests/handlers/GroupHandlerTest.cpp tests/api/ApiTestSupport.h
  DEPENDS pelko-client quibelclient-hux quibelclient-action Qt5::Quick)
if(TARGET pelko-client-handler-tests)
  target_include_directories(pelko-client-handler-tests PRIVATE ${CMAKE_SOURCE_DIR}/src/quibelclient-hux/tests
                                                                ${CMAKE_CURRENT_SOURCE_DIR}/tests/api)
endif()

# The client started as the launcher starts it, its main window on a real display.
vesk_test(pelko-client-startup-tests
  SOURCES tests/startup/StartupTest.cpp
  DEPENDS pelko-client quibelclient-hux Qt5::Quick)
if(TARGET pelko-client-startup-tests)
  target_include_directories(pelko-client-startup-tests PRIVATE ${CMAKE_SOURCE_DIR}/src/quibelclient-hux/tests
                                                                 ${CMAKE_CURRENT_SOURCE_DIR}/tests/api)
  vesk_window_test_environment(pelko-client-startup-tests)
endif()
