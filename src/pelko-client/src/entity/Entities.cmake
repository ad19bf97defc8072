# The client state model. An entity class is one header and one source named after it,
# its ProxyListModel declared beside it; adding a class is adding its name here.
set(PELKO_CLIENT_ENTITIES
  AmplifierType AmplifierRackSlot ApplicationState
  Delay EqualizerFilter Equalizer PeakLimiter XOverFilter RelativeFader VU
  AmplifierScreenState ConfigGroupPeqScreenState ConfigGroupTab ConfigGroupScreenState
  ControlGroupTab ControlGroupScreenState OperateScreenSystemPreset OperateScreenGroup
  OperateScreenState OperatePeqScreenState RackScreenDeviceDiscoveryEntry RackScreenState
  FaultJournalEntry
  SupervisionScreenState SupervisionAmplifierDetail SupervisionAmplifierChannelDetail)

target_sources(pelko-client PRIVATE
  include/pelko-client/entity/EntityKit.h
  include/pelko-client/entity/ProxyListModel.h src/entity/ProxyListModel.cpp
  include/pelko-client/entity/Enums.h src/entity/Enums.cpp)
foreach(entity IN LISTS PELKO_CLIENT_ENTITIES)
  target_sources(pelko-client PRIVATE include/pelko-client/entity/${entity}.h src/entity/${entity}.cpp)
endforeach()
target_link_libraries(pelko-client PUBLIC quibelclient-model Qt5::Qml)

vesk_test(pelko-client-entity-tests
  SOURCES tests/EntityKitTest.cpp tests/ProxyListModelTest.cpp tests/EntityTest.cpp
          tests/BlockEntityTest.cpp tests/EntityQmlTest.cpp tests/EntityShape.h tests/SignalRecorder.h
          tests/EventLoop.h tests/ResetTable.h tests/TestMain.cpp
  DEPENDS pelko-client quibelclient-modelqmlbridge Qt5::Quick)
if(TARGET pelko-client-entity-tests)
  set_target_properties(pelko-client-entity-tests PROPERTIES AUTOMOC ON)
endif()

# The screen states wait out their longest holds; a binary of their own runs beside the rest.
vesk_test(pelko-client-screenstate-tests
  SOURCES tests/ScreenStateTest.cpp tests/ScreenStateQmlTest.cpp tests/ResetTable.h tests/EventLoop.h
          tests/SignalRecorder.h tests/TestMain.cpp
  DEPENDS pelko-client quibelclient-modelqmlbridge Qt5::Quick)
if(TARGET pelko-client-screenstate-tests)
  set_target_properties(pelko-client-screenstate-tests PROPERTIES AUTOMOC ON)
endif()
