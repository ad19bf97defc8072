// Publishing the theme: ready components publish a new object, others only store.
#include <quibelclient-control/QmlTestHost.h>
#include <quibelclient-control/ThemeSelector.h>

#include <gtest/gtest.h>

#include <QPointer>
#include <QQmlContext>

using namespace quibel::client;
using quibel::client::testing::QmlTestHost;

namespace {

// Reads the theme as QML sees it, through the root context. A property that is missing and one
// that holds null both give nullptr; a test that must tell them apart has to look at the QVariant.
QObject* published(QmlTestHost& host)
{
    return host.engine().rootContext()->contextProperty("theme").value<QObject*>();
}

// The member order matters: the selector's initialiser uses host, so host must be built first, and
// it is then destroyed last, after the selector.
struct Fixture {
    QmlTestHost host;
    std::unique_ptr<QObject> selector = host.create("QbThemeSelector {}");
    ThemeSelector* sel() { return qobject_cast<ThemeSelector*>(selector.get()); }
};

// The baseline for the other tests: the host has published a theme of its own before a selector
// writes one, so "nothing published" shows as host.theme() still being in place.
TEST(ThemeSelector, RunnerThemeIsPublished)
{
    QmlTestHost host;
    ASSERT_NE(host.theme(), nullptr);
    EXPECT_EQ(published(host), host.theme());
    EXPECT_EQ(host.theme()->property("fontFamily").toString(), "Tamsel Sans");
}

TEST(ThemeSelector, EachReadyWriteCreatesAndPublishesANewObject)
{
    Fixture f;
    ASSERT_NE(f.sel(), nullptr);
    QQmlComponent component(&f.host.engine());
    component.setData("import QuibelClient.Control 1.0\nQbTheme { hoverEnabled: false }", QUrl("qrc:/test/Theme.qml"));
    ASSERT_TRUE(component.isReady());
    f.sel()->setThemeComponent(&component);
    // A QPointer becomes null when its object is deleted, which is what makes the later check that
    // the first theme is still alive meaningful.
    QPointer<QObject> first = published(f.host);
    ASSERT_TRUE(first);
    EXPECT_NE(first, f.host.theme());
    EXPECT_FALSE(first->property("hoverEnabled").toBool());
    EXPECT_EQ(f.sel()->themeComponent(), &component);

    // The same pointer again: an equal write is not skipped but builds another object.
    f.sel()->setThemeComponent(&component);
    EXPECT_NE(published(f.host), first.data());
    // The earlier theme stays alive with the engine, as do themes of a destroyed selector.
    EXPECT_TRUE(first);
    QObject* second = published(f.host);
    // Destroying the selector must not withdraw or replace the theme it published.
    f.selector.reset();
    EXPECT_EQ(published(f.host), second);
}

TEST(ThemeSelector, NotReadyOrNullComponentPublishesNothing)
{
    struct Case {
        const char* name;
        const char* qml; // nullptr: a component without data (status Null)
    };
    // Each status starts from a new Fixture, so the theme found afterwards can be compared with
    // the host's own. Without setData() the component stays in status Null; unparsable text puts
    // it in status Error.
    for (const Case& c : {Case{"null status", nullptr}, Case{"error status", "this is no QML"}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QQmlComponent component(&f.host.engine());
        if (c.qml)
            component.setData(c.qml, QUrl("qrc:/test/Broken.qml"));
        ASSERT_FALSE(component.isReady());
        f.sel()->setThemeComponent(&component);
        EXPECT_EQ(f.sel()->themeComponent(), &component);
        EXPECT_EQ(published(f.host), f.host.theme());
    }
    Fixture f;
    // A null pointer is stored like a component that is not ready, and the current theme stays
    // rather than being cleared.
    f.sel()->setThemeComponent(nullptr);
    EXPECT_EQ(f.sel()->themeComponent(), nullptr);
    EXPECT_EQ(published(f.host), f.host.theme());
}

TEST(ThemeSelector, FailedCreationPublishesNull)
{
    Fixture f;
    QQmlComponent component(&f.host.engine());
    // Ready, but its object cannot be created without the required value.
    component.setData("import QtQuick 2.15\nQtObject { required property int scale }", QUrl("qrc:/test/Required.qml"));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    f.sel()->setThemeComponent(&component);
    // An unset context property gives an invalid QVariant. A valid one holding a null pointer
    // therefore shows that null was written over the host's theme, not that the property went
    // missing.
    const QVariant theme = f.host.engine().rootContext()->contextProperty("theme");
    EXPECT_TRUE(theme.isValid());
    EXPECT_EQ(theme.value<QObject*>(), nullptr);
}

TEST(ThemeSelector, SelectorWithoutEngineOnlyStores)
{
    QmlTestHost host;
    QQmlComponent component(&host.engine());
    component.setData("import QuibelClient.Control 1.0\nQbTheme {}", QUrl("qrc:/test/Theme.qml"));
    // Built directly in C++, the selector has no QML context and so no engine to publish into. The
    // component is ready and belongs to the host's engine, which leaves the selector as the one
    // difference from the publishing case.
    ThemeSelector selector;
    selector.setThemeComponent(&component);
    EXPECT_EQ(selector.themeComponent(), &component);
    EXPECT_EQ(published(host), host.theme());
}

} // namespace
