# The application logic: constants, the action catalogue and the objects QML calls, option
# tables and the visibility helpers the screen handlers share.
target_sources(pelko-client PRIVATE
  include/pelko-client/app/AppConstantsTable.h include/pelko-client/app/AppConstants.h src/app/AppConstants.cpp
  include/pelko-client/app/ActionCatalogue.h include/pelko-client/app/Actions.h src/app/Actions.cpp
  include/pelko-client/app/UserActions.h src/app/UserActions.cpp
  include/pelko-client/app/OptionTables.h src/app/OptionTables.cpp
  include/pelko-client/app/VisibilityHelpers.h src/app/VisibilityHelpers.cpp
  include/pelko-client/app/ProgramFolders.h src/app/ProgramFolders.cpp
  include/pelko-client/app/ProjectSaveDialog.h src/app/ProjectSaveDialog.cpp
  include/pelko-client/app/GuideOpener.h src/app/GuideOpener.cpp
  include/pelko-client/app/DialogPalette.h src/app/DialogPalette.cpp)
# Save As runs Qt's widget file dialog; the dialogs' palette is the widgets'.
target_link_libraries(pelko-client PRIVATE Qt5::Widgets)
# The action classes derive from the framework's action and name its handler interfaces.
target_link_libraries(pelko-client PUBLIC quibelclient-action)

vesk_test(pelko-client-app-tests
  SOURCES tests/app/AppConstantsTest.cpp tests/app/ActionCatalogueTest.cpp tests/app/QmlActionsTest.cpp
          tests/app/OptionTablesTest.cpp tests/app/VisibilityHelpersTest.cpp tests/app/ProgramFoldersTest.cpp tests/app/ActionRecorder.h tests/app/QtPrinters.h
          tests/TestMain.cpp
  DEPENDS pelko-client Qt5::Quick)
if(TARGET pelko-client-app-tests)
  set_target_properties(pelko-client-app-tests PROPERTIES AUTOMOC ON)
endif()
