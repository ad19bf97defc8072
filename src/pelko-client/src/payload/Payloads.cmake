# The payload beans, generated at build time from the shared wire schemas and Beans.txt into
# <pelko-client/payload/Beans.h> and one source per group. The schemas come from their own
# header targets, so the client links no server library.
find_program(VESK_DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VESK_DEBIAN_PYTHON3 python3 REQUIRED)

set(PELKO_BEAN_LIST ${CMAKE_CURRENT_SOURCE_DIR}/src/payload/Beans.txt)
set(PELKO_BEAN_TOOL ${CMAKE_CURRENT_SOURCE_DIR}/src/payload/generate_beans.py)
set(PELKO_BEAN_SCHEMAS ${CMAKE_SOURCE_DIR}/src/pelko-server/fbs/Pelko.fbs
                       ${CMAKE_SOURCE_DIR}/src/quibelserver-application/fbs/ApplicationFramework.fbs)
set(PELKO_BEAN_OUT ${CMAKE_CURRENT_BINARY_DIR}/payload)
set(PELKO_BEAN_HEADER ${CMAKE_CURRENT_BINARY_DIR}/include/pelko-client/payload/Beans.h)
set(PELKO_BEAN_CATALOG ${CMAKE_CURRENT_BINARY_DIR}/payload-tests/BeanCatalog.h)
set(PELKO_BEAN_SOURCES ${PELKO_BEAN_OUT}/EntityBeans.cpp ${PELKO_BEAN_OUT}/FrameworkBeans.cpp
                       ${PELKO_BEAN_OUT}/ListBeans.cpp ${PELKO_BEAN_OUT}/RequestBeans.cpp)
set(schema_args)
foreach(schema IN LISTS PELKO_BEAN_SCHEMAS)
  list(APPEND schema_args --schema ${schema})
endforeach()
add_custom_command(
  OUTPUT ${PELKO_BEAN_HEADER} ${PELKO_BEAN_SOURCES} ${PELKO_BEAN_CATALOG}
  COMMAND ${VESK_DEBIAN_PYTHON3} ${PELKO_BEAN_TOOL} --beans ${PELKO_BEAN_LIST} ${schema_args}
          --header ${PELKO_BEAN_HEADER} --source-dir ${PELKO_BEAN_OUT} --catalog ${PELKO_BEAN_CATALOG}
  DEPENDS ${PELKO_BEAN_TOOL} ${PELKO_BEAN_LIST} ${PELKO_BEAN_SCHEMAS}
  COMMENT "Payload beans from the wire schemas"
  VERBATIM)

target_sources(pelko-client PRIVATE
  include/pelko-client/payload/BeanFrame.h src/payload/BeanFrame.cpp
  ${PELKO_BEAN_HEADER} ${PELKO_BEAN_SOURCES})
target_link_libraries(pelko-client PUBLIC quibelclient-hux pelko-server-fbs quibelserver-application-fbs)

# Every bean behind one interface, for the tests and the fuzz target of received payloads.
add_library(pelko-client-payload-catalog INTERFACE ${PELKO_BEAN_CATALOG} tests/payload/BeanAccess.h)
target_include_directories(pelko-client-payload-catalog INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/tests/payload
                                                                  ${CMAKE_CURRENT_BINARY_DIR}/payload-tests)
target_link_libraries(pelko-client-payload-catalog INTERFACE pelko-client)

vesk_test(pelko-client-payload-tests
  SOURCES tests/payload/BeanFrameTest.cpp tests/payload/BeanCasesTest.cpp tests/payload/RawTable.h
  DEPENDS pelko-client pelko-client-payload-catalog)

# At the Hux boundary: a real client sends the request beans to a real server end.
if(TARGET quibelserver-hux)
  vesk_test(pelko-client-payload-hux-tests
    SOURCES tests/payload/WorkflowRequestTest.cpp tests/payload/RawTable.h
    DEPENDS pelko-client pelko-client-payload-catalog quibelclient-hux quibelserver-hux)
  if(TARGET pelko-client-payload-hux-tests)
    target_include_directories(pelko-client-payload-hux-tests PRIVATE ${CMAKE_SOURCE_DIR}/src/quibelclient-hux/tests)
  endif()
endif()

# Against the server's own writers: its serializers and the framework's controller.
if(TARGET pelko-server)
  vesk_test(pelko-client-payload-server-tests
    SOURCES tests/payload/ServerTablesTest.cpp
    DEPENDS pelko-client pelko-client-payload-catalog pelko-server quibelserver-application
            quibelcommon-log-testsupport)
  if(TARGET pelko-client-payload-server-tests)
    target_include_directories(pelko-client-payload-server-tests PRIVATE
      ${CMAKE_SOURCE_DIR}/src/quibelserver-application/tests ${CMAKE_SOURCE_DIR}/src/quibelserver-hux/tests)
  endif()
endif()
