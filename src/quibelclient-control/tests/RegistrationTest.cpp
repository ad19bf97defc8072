// The names the plug-in registers, against a golden list written out here.
#include <quibelclient-control/ControlImageProvider.h>
#include <quibelclient-control/ControlTypes.h>
#include <quibelclient-control/QmlTestHost.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QQuickImageProvider>

#include <memory>
#include <string>
#include <vector>

using namespace quibel::client;
using quibel::client::testing::QmlTestHost;

namespace {

// Holds a handwritten list of registered names and compares the library's table with it: same
// names, same order, same kinds, same documents. Each name is then created in a real engine, and
// the class chain of the result shows whether the right document or C++ class stands behind it.
// The tests that create objects share one QmlTestHost, owned by a GoogleTest environment that
// releases it at the end of the run. The remaining tests cover singletons, unregistered file
// names, the engine's image provider and import paths, and the fonts.
enum Kind { P, S, N }; // plain document, singleton document, native class

// One expected registration. The public name and the file name can differ: QbScreen is served by
// QbScreen2.qml, so neither is derived from the other.
struct Golden {
    Kind kind;
    const char* name;
    const char* url; // document URL, or the class of a native name
};

// Registration order; a document URL or the native class.
const std::vector<Golden> kGolden = {
    {P, "QbTheme", "qrc:/qml/QbTheme/QbTheme.qml"},
    {N, "QbThemeSelector", "quibel::client::ThemeSelector"},
    {N, "QbTextFieldDoubleValidator", "quibel::client::QbTextFieldDoubleValidator"},
    {N, "QbTextFieldIntValidator", "quibel::client::QbTextFieldIntValidator"},
    {P, "QbScreen", "qrc:/qml/QbScreen/QbScreen2.qml"},
    {P, "QbScreenStyle", "qrc:/qml/QbScreen/QbScreenStyle.qml"},
    {S, "QbScreenDefaultStyles", "qrc:/qml/QbScreen/QbScreenDefaultStyles.qml"},
    {N, "QbScreenTemplate", "quibel::client::QbScreen"},
    {N, "QbWorkspaceBase", "quibel::client::WorkspaceBase"},
    {P, "QbWorkspace", "qrc:/qml/QbWorkspace/QbWorkspace.qml"},
    {P, "QbWorkspaceStyle", "qrc:/qml/QbWorkspace/QbWorkspaceStyle.qml"},
    {S, "QbWorkspaceDefaultStyles", "qrc:/qml/QbWorkspace/QbWorkspaceDefaultStyles.qml"},
    {P, "QbWorksheet", "qrc:/qml/QbWorksheet/QbWorksheet.qml"},
    {P, "QbWorksheetStyle", "qrc:/qml/QbWorksheet/QbWorksheetStyle.qml"},
    {S, "QbWorksheetDefaultStyles", "qrc:/qml/QbWorksheet/QbWorksheetDefaultStyles.qml"},
    {P, "QbWorkspaceItem", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItem.qml"},
    {P, "QbWorkspaceItemStyle", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemStyle.qml"},
    {S, "QbWorkspaceItemDefaultStyles", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemDefaultStyles.qml"},
    {P, "QbWorkspaceItemRow", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemRow.qml"},
    {P, "QbWorkspaceItemRowStyle", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemRowStyle.qml"},
    {S, "QbWorkspaceItemRowDefaultStyles", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemRowDefaultStyles.qml"},
    {P, "QbWorkspaceItemHeaderRow", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemHeaderRow.qml"},
    {P, "QbWorkspaceItemHeaderStyleRow", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemHeaderRowStyle.qml"},
    {S, "QbWorkspaceItemHeaderRowDefaultStyles", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemHeaderRowDefaultStyles.qml"},
    {P, "QbWorkspaceItemStateRow", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemStateRow.qml"},
    {P, "QbWorkspaceItemStateStyleRow", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemStateRowStyle.qml"},
    {S, "QbWorkspaceItemStateRowDefaultStyles", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemStateRowDefaultStyles.qml"},
    {P, "QbWorkspaceItemOverlayButton", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemOverlayButton.qml"},
    {P, "QbWorkspaceItemOverlayButtonStyle", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemOverlayButtonStyle.qml"},
    {S, "QbWorkspaceItemOverlayButtonDefaultStyles", "qrc:/qml/QbWorkspaceItem/QbWorkspaceItemOverlayButtonDefaultStyles.qml"},
    {P, "QbDialog", "qrc:/qml/QbDialog/QbDialog.qml"},
    {P, "QbDialogStyle", "qrc:/qml/QbDialog/QbDialogStyle.qml"},
    {S, "QbDialogDefaultStyles", "qrc:/qml/QbDialog/QbDialogDefaultStyles.qml"},
    {P, "QbPane", "qrc:/qml/QbPane/QbPane.qml"},
    {P, "QbPaneStyle", "qrc:/qml/QbPane/QbPaneStyle.qml"},
    {S, "QbPaneDefaultStyles", "qrc:/qml/QbPane/QbPaneDefaultStyles.qml"},
    {P, "QbSelectionRect", "qrc:/qml/QbSelectionRect/QbSelectionRect.qml"},
    {P, "QbSelectionRectStyle", "qrc:/qml/QbSelectionRect/QbSelectionRectStyle.qml"},
    {S, "QbSelectionRectDefaultStyles", "qrc:/qml/QbSelectionRect/QbSelectionRectDefaultStyles.qml"},
    {P, "QbIcon", "qrc:/qml/QbIcon/QbIcon.qml"},
    {P, "QbButton", "qrc:/qml/QbButton/QbButton.qml"},
    {P, "QbButtonStyle", "qrc:/qml/QbButton/QbButtonStyle.qml"},
    {S, "QbButtonDefaultStyles", "qrc:/qml/QbButton/QbButtonDefaultStyles.qml"},
    {P, "QbText", "qrc:/qml/QbText/QbText.qml"},
    {P, "QbTextStyle", "qrc:/qml/QbText/QbTextStyle.qml"},
    {S, "QbTextDefaultStyles", "qrc:/qml/QbText/QbTextDefaultStyles.qml"},
    {P, "QbTextInput", "qrc:/qml/QbTextInput/QbTextInput.qml"},
    {P, "QbTextInputStyle", "qrc:/qml/QbTextInput/QbTextInputStyle.qml"},
    {S, "QbTextInputDefaultStyles", "qrc:/qml/QbTextInput/QbTextInputDefaultStyles.qml"},
    {P, "QbLabel", "qrc:/qml/QbLabel/QbLabel.qml"},
    {P, "QbLabelStyle", "qrc:/qml/QbLabel/QbLabelStyle.qml"},
    {S, "QbLabelDefaultStyles", "qrc:/qml/QbLabel/QbLabelDefaultStyles.qml"},
    {P, "QbTextField", "qrc:/qml/QbTextField/QbTextField.qml"},
    {P, "QbTextFieldStyle", "qrc:/qml/QbTextField/QbTextFieldStyle.qml"},
    {S, "QbTextFieldDefaultStyles", "qrc:/qml/QbTextField/QbTextFieldDefaultStyles.qml"},
    {P, "QbSpinBox", "qrc:/qml/QbSpinBox/QbSpinBox.qml"},
    {P, "QbSpinBoxStyle", "qrc:/qml/QbSpinBox/QbSpinBoxStyle.qml"},
    {S, "QbSpinBoxDefaultStyles", "qrc:/qml/QbSpinBox/QbSpinBoxDefaultStyles.qml"},
    {P, "QbMeter", "qrc:/qml/QbMeter/QbMeter.qml"},
    {P, "QbMeterStyle", "qrc:/qml/QbMeter/QbMeterStyle.qml"},
    {P, "QbFader", "qrc:/qml/QbFader/QbFader.qml"},
    {P, "QbFaderStyle", "qrc:/qml/QbFader/QbFaderStyle.qml"},
    {P, "QbAccordeon", "qrc:/qml/QbAccordeon/QbAccordeon.qml"},
    {P, "QbAccordeonItem", "qrc:/qml/QbAccordeon/QbAccordeonItem.qml"},
    {P, "QbAppBar", "qrc:/qml/QbAppBar/QbAppBar.qml"},
    {P, "QbAppBarStyle", "qrc:/qml/QbAppBar/QbAppBarStyle.qml"},
    {P, "QbAppBarButton", "qrc:/qml/QbAppBar/QbAppBarButton.qml"},
    {P, "QbAppBarButtonStyle", "qrc:/qml/QbAppBar/QbAppBarButtonStyle.qml"},
    {S, "QbAppBarButtonDefaultStyles", "qrc:/qml/QbAppBar/QbAppBarButtonDefaultStyles.qml"},
    {P, "QbAppBarStateButton", "qrc:/qml/QbAppBar/QbAppBarStateButton.qml"},
    {P, "QbAppBarStateButtonStyle", "qrc:/qml/QbAppBar/QbAppBarStateButtonStyle.qml"},
    {S, "QbAppBarStateButtonDefaultStyles", "qrc:/qml/QbAppBar/QbAppBarStateButtonDefaultStyles.qml"},
    {P, "QbAppBarNavButton", "qrc:/qml/QbAppBar/QbAppBarNavButton.qml"},
    {P, "QbAppBarNavButtonStyle", "qrc:/qml/QbAppBar/QbAppBarNavButtonStyle.qml"},
    {S, "QbAppBarNavButtonDefaultStyles", "qrc:/qml/QbAppBar/QbAppBarNavButtonDefaultStyles.qml"},
    {N, "QbAxisTemplate", "quibel::client::QbAxis"},
    {P, "QbAxis", "qrc:/qml/QbAxis/QbAxis.qml"},
    {P, "QbAxisStyle", "qrc:/qml/QbAxis/QbAxisStyle.qml"},
    {S, "QbAxisDefaultStyles", "qrc:/qml/QbAxis/QbAxisDefaultStyles.qml"},
    {P, "QbTabButton", "qrc:/qml/QbTabButton/QbTabButton.qml"},
    {P, "QbTabButtonStyle", "qrc:/qml/QbTabButton/QbTabButtonStyle.qml"},
    {S, "QbTabButtonDefaultStyles", "qrc:/qml/QbTabButton/QbTabButtonDefaultStyles.qml"},
    {P, "QbComboBox", "qrc:/qml/QbComboBox/QbComboBox.qml"},
    {P, "QbComboBoxStyle", "qrc:/qml/QbComboBox/QbComboBoxStyle.qml"},
    {S, "QbComboBoxDefaultStyles", "qrc:/qml/QbComboBox/QbComboBoxDefaultStyles.qml"},
    {P, "QbCell", "qrc:/qml/QbCell/QbCell.qml"},
    {P, "QbCellContainer", "qrc:/qml/QbCell/QbCellContainer.qml"},
    {P, "QbCellStyle", "qrc:/qml/QbCell/QbCellStyle.qml"},
    {P, "QbCellGridProperties", "qrc:/qml/QbCell/QbCellGridProperties.qml"},
    {S, "QbCellDefaultStyles", "qrc:/qml/QbCell/QbCellDefaultStyles.qml"},
    {P, "QbCellComboBox", "qrc:/qml/QbCell/QbCellComboBox.qml"},
    {P, "QbCellButton", "qrc:/qml/QbCell/QbCellButton.qml"},
    {P, "QbCellLabel", "qrc:/qml/QbCell/QbCellLabel.qml"},
    {P, "QbCellTabBar", "qrc:/qml/QbCell/QbCellTabBar.qml"},
    {P, "QbCellTabButton", "qrc:/qml/QbCell/QbCellTabButton.qml"},
    {P, "QbCellTabPushButton", "qrc:/qml/QbCell/QbCellTabPushButton.qml"},
    {P, "QbCellTextField", "qrc:/qml/QbCell/QbCellTextField.qml"},
    {P, "QbCellSpinBox", "qrc:/qml/QbCell/QbCellSpinBox.qml"},
    {P, "QbCellText", "qrc:/qml/QbCell/QbCellText.qml"},
};

// Looks the name up in the library's own table. A name that is missing there counts as not built,
// and the creation test then expects it to fail.
bool isBuilt(const Golden& g)
{
    for (const ControlType& t : controlTypes())
        if (g.name == std::string(t.name))
            return isControlTypeBuilt(t);
    return false;
}

// Whether a class of the object's chain starts with prefix.
::testing::AssertionResult inherits(const QObject* object, const QString& prefix)
{
    // Gathers the class names passed on the way, so that a failure can print the whole chain.
    QStringList chain;
    // Starts at the object's own class and climbs until superClass() returns null after QObject.
    for (const QMetaObject* m = object->metaObject(); m; m = m->superClass()) {
        // A prefix is enough because the engine ends the class names of documents with a number
        // that isn't known beforehand.
        if (QString(m->className()).startsWith(prefix))
            return ::testing::AssertionSuccess();
        chain << m->className();
    }
    return ::testing::AssertionFailure() << "no " << prefix.toStdString() << " in " << chain.join(" < ").toStdString();
}

// A module host: importing the module loads the plug-in into this process. It goes at the
// end of the run, while the application its engine and window need is still there.
class HostEnvironment : public ::testing::Environment {
public:
    // Built on first use, not in a constructor: the environment object is made during static
    // initialisation, before main has run.
    QmlTestHost& host()
    {
        if (!m_host)
            m_host = std::make_unique<QmlTestHost>();
        return *m_host;
    }
    // GoogleTest calls this after the last test and before RUN_ALL_TESTS returns. If no test asked
    // for the host, the reset does nothing.
    void TearDown() override { m_host.reset(); }

private:
    std::unique_ptr<QmlTestHost> m_host;
};

// GoogleTest takes ownership of the environment and deletes it, so this pointer must not be
// deleted here. Registering it in a static initialiser gets it in before the tests run.
HostEnvironment* const hostEnvironment =
    static_cast<HostEnvironment*>(::testing::AddGlobalTestEnvironment(new HostEnvironment));

// The same engine serves all callers, so warnings left by one test are still there for the next
// unless it clears them.
QmlTestHost& host() { return hostEnvironment->host(); }

// Guards the list itself: 69 documents, 24 singletons and 6 natives make 99 rows, the number the
// library test expects to be built. A new control means changing the count here as well as adding
// its row.
TEST(ControlRegistration, GoldenListHasTheDocumentedShape)
{
    // Indexed directly by Kind, which works because P, S and N have the values 0, 1 and 2.
    int counts[3] = {};
    for (const Golden& g : kGolden)
        ++counts[g.kind];
    EXPECT_EQ(counts[P], 69);
    EXPECT_EQ(counts[S], 24);
    EXPECT_EQ(counts[N], 6);
}

// Compares position by position, so a swapped pair fails just as a missing name does.
TEST(ControlRegistration, TableIsTheGoldenListInOrder)
{
    const auto& table = controlTypes();
    // An ASSERT, because the loop uses one index for both lists and would run past the end of the
    // shorter one.
    ASSERT_EQ(table.size(), kGolden.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(kGolden[i].name);
        EXPECT_STREQ(table[i].name, kGolden[i].name);
        // The two enums are compared as numbers, so P, S and N must stay in the same order as the
        // library's kinds.
        EXPECT_EQ(int(table[i].kind), int(kGolden[i].kind));
        // A native row holds a class name in place of a URL; that is checked when the type is
        // created.
        if (kGolden[i].kind != N) {
            EXPECT_EQ(controlTypeUrl(table[i]).toString().toStdString(), kGolden[i].url);
        }
    }
}

// Every name that is built creates without a warning from the registered document
// or class; one that is not built yet is no type (documents) or fails clearly (natives).
TEST(ControlRegistration, BuiltTypesCreateFromTheirDocumentOrClass)
{
    // Walks the list once. A name that isn't built must fail with a fitting error, and a built one
    // must create without a warning and show the expected class.
    QmlTestHost& h = host();
    int built = 0;
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.name);
        // The host is shared, so warnings from earlier tests or rows have to go before this row is
        // judged.
        h.clearWarnings();
        QString error;
        const QByteArray name(g.name);
        // A singleton can't be written as "Name {}", so it is read through a property of a helper
        // object. One that isn't built is still written the plain way, because that gives the "is
        // not a type" error expected below.
        const bool asValue = g.kind == S && isBuilt(g);
        // For QbTextDefaultStyles this gives "QtObject { property QtObject instance:
        // QbTextDefaultStyles }", and for QbText simply "QbText {}".
        const QByteArray qml = asValue ? "QtObject { property QtObject instance: " + name + " }" : name + " {}";
        auto object = h.create(qml, &error);
        if (!isBuilt(g)) {
            EXPECT_FALSE(object);
            // The two groups fail differently: a native name is known to the engine and gives its
            // own message, while a document's name isn't known at all.
            if (g.kind == N)
                EXPECT_TRUE(error.contains("is not part of this build")) << error.toStdString();
            else
                EXPECT_TRUE(error.contains(name + " is not a type")) << error.toStdString();
            continue;
        }
        ++built;
        // Stops the test at the first built name that can't be created, as the lines below use the
        // object.
        ASSERT_TRUE(object) << error.toStdString();
        EXPECT_TRUE(h.warnings().isEmpty()) << h.warnings().join('\n').toStdString();
        if (g.kind == N) {
            // The class may sit anywhere in the chain, so a derived object passes too.
            EXPECT_TRUE(inherits(object.get(), g.url));
            continue;
        }
        // For a singleton the created object is just the helper, and the styles object is found in
        // its property.
        QObject* instance = g.kind == S ? object->property("instance").value<QObject*>() : object.get();
        ASSERT_TRUE(instance);
        // A document's objects have a class named after its file: QbScreen2_QMLTYPE_7.
        const QString stem = QFileInfo(QUrl(g.url).path()).completeBaseName();
        // The stem comes from the URL, not from the public name. QbWorkspaceItemHeaderStyleRow is
        // served by QbWorkspaceItemHeaderRowStyle.qml, so its class has to start with
        // "QbWorkspaceItemHeaderRowStyle_QMLTYPE_".
        EXPECT_TRUE(inherits(instance, stem + "_QMLTYPE_"));
    }
    // The core documents and two natives at least.
    EXPECT_GE(built, 16);
}

// The name is known to the engine, but writing it as an element must fail. The test asks for some
// error text and leaves its wording open.
TEST(ControlRegistration, SingletonsAreNotCreatable)
{
    QString error;
    EXPECT_FALSE(host().create("QbButtonDefaultStyles {}", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ControlRegistration, FolderOnlyDocumentsAreNoTypesOutside)
{
    // These are names of files, not of registered types. Some of the files do have a public name,
    // but another one: QbScreen2.qml is reached as QbScreen, and QbWorkspaceItemStateRowStyle.qml
    // as QbWorkspaceItemStateStyleRow.
    for (const char* name : {"QbAccordeonStyle", "QbAccordeonItemStyle", "QbWorkspaceItemHeaderRowStyle",
                             "QbWorkspaceItemStateRowStyle", "QbScreen2"}) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_FALSE(host().create(QByteArray(name) + " {}", &error));
        // The exact name is part of the expected text, so an error about something else doesn't
        // pass.
        EXPECT_TRUE(error.contains(QString(name) + " is not a type")) << error.toStdString();
    }
}

// Two separately created objects read the same style from the singleton and must get the same
// pointer, not two equal copies.
TEST(ControlRegistration, DocumentsShareOneDefaultStylesInstance)
{
    const QByteArray qml = "QtObject { property QtObject s: QbButtonDefaultStyles.defaultStyle }";
    auto a = host().create(qml);
    auto b = host().create(qml);
    ASSERT_TRUE(a && b);
    // Checked first, since two null pointers would also compare equal.
    EXPECT_NE(a->property("s").value<QObject*>(), nullptr);
    EXPECT_EQ(a->property("s").value<QObject*>(), b->property("s").value<QObject*>());
}

TEST(ControlRegistration, EngineGetsTheProviderAndImportPaths)
{
    QQmlEngine& engine = host().engine();
    // Creating a control makes sure the module has been imported, so this test also works when it
    // is run by itself.
    ASSERT_TRUE(host().create("QbText {}"));
    EXPECT_NE(engine.imageProvider("quibel"), nullptr);
    const QStringList paths = engine.importPathList();
    EXPECT_TRUE(paths.contains("qrc:/")) << paths.join(' ').toStdString();
    EXPECT_TRUE(paths.contains("qrc:/qml/"));
    // The module's folder has no asset/: the application folder's ../Resources/asset first.
    auto* provider = dynamic_cast<ControlImageProvider*>(engine.imageProvider("quibel"));
    // The engine hands the provider out as its base class. The cast confirms the concrete type,
    // which is needed to read its folders.
    ASSERT_NE(provider, nullptr);
    const QString app = QCoreApplication::applicationDirPath();
    // The order counts, as the provider searches the first folder first.
    EXPECT_EQ(provider->directories(), QStringList({app + "/../Resources/asset", app + "/asset"}));
}

// Checks that the four font files are in the resources, load through QML, and report the same
// family name, so that one name covers regular, italic, bold and bold italic.
TEST(ControlRegistration, FontsAtTheResourceRootCarryTheFamily)
{
    for (const char* file : {"TamselSans-Regular.ttf", "TamselSans-Italic.ttf", "TamselSans-BoldItalic.ttf", "TamselSans-Bold.ttf"}) {
        SCOPED_TRACE(file);
        // QFile takes the ":/" form of a resource path, while QML needs the "qrc:/" URL below;
        // both name the same file.
        EXPECT_TRUE(QFile::exists(QString(":/") + file));
        auto loader = host().create(QByteArray("FontLoader { source: \"qrc:/") + file + "\" }");
        ASSERT_TRUE(loader);
        // Read right after creation, which relies on the resource being loaded without waiting.
        EXPECT_EQ(loader->property("status").toInt(), 1); // FontLoader.Ready
        EXPECT_EQ(loader->property("name").toString(), "Tamsel Sans");
    }
}

} // namespace
