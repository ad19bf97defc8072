#include <quibelclient-control/ControlTypes.h>

#include <quibelclient-control/QbAxis.h>
#include <quibelclient-control/QbScreen.h>
#include <quibelclient-control/QbTextFieldValidators.h>
#include <quibelclient-control/ThemeSelector.h>
#include <quibelclient-control/WorkspaceBase.h>

#include <QFile>
#include <QQmlEngine>

#include <cstring>

namespace quibel::client {

namespace {

template <class T>
void registerNative(const char* uri, const char* name)
{
    qmlRegisterType<T>(uri, 1, 0, name);
}

constexpr ControlType::Kind documentKind(const char* name)
{
    // Every document named ...DefaultStyles is a singleton.
    constexpr const char suffix[] = "DefaultStyles";
    std::size_t n = 0;
    while (name[n])
        ++n;
    const std::size_t s = sizeof(suffix) - 1;
    if (n < s)
        return ControlType::Plain;
    for (std::size_t i = 0; i < s; ++i)
        if (name[n - s + i] != suffix[i])
            return ControlType::Plain;
    return ControlType::Singleton;
}

// A document named after its type, a document of another name, a native class, and a
// native name whose class is not built yet (using it fails with a clear error).
#define QB_DOC(dir, name) {documentKind(#name), #name, #dir "/" #name ".qml", nullptr}
#define QB_DOC_FROM(dir, name, file) {documentKind(#name), #name, #dir "/" #file ".qml", nullptr}
#define QB_NATIVE(name, cls) {ControlType::Native, #name, nullptr, &registerNative<cls>}
#define QB_NATIVE_PENDING(name) {ControlType::Native, #name, nullptr, nullptr}

const std::vector<ControlType> g_controlTypes = {
    QB_DOC(QbTheme, QbTheme),
    QB_NATIVE(QbThemeSelector, ThemeSelector),
    QB_NATIVE(QbTextFieldDoubleValidator, QbTextFieldDoubleValidator),
    QB_NATIVE(QbTextFieldIntValidator, QbTextFieldIntValidator),
    QB_DOC_FROM(QbScreen, QbScreen, QbScreen2),
    QB_DOC(QbScreen, QbScreenStyle),
    QB_DOC(QbScreen, QbScreenDefaultStyles),
    QB_NATIVE(QbScreenTemplate, QbScreen),
    QB_NATIVE(QbWorkspaceBase, WorkspaceBase),
    QB_DOC(QbWorkspace, QbWorkspace),
    QB_DOC(QbWorkspace, QbWorkspaceStyle),
    QB_DOC(QbWorkspace, QbWorkspaceDefaultStyles),
    QB_DOC(QbWorksheet, QbWorksheet),
    QB_DOC(QbWorksheet, QbWorksheetStyle),
    QB_DOC(QbWorksheet, QbWorksheetDefaultStyles),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItem),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemStyle),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemDefaultStyles),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemRow),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemRowStyle),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemRowDefaultStyles),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemHeaderRow),
    QB_DOC_FROM(QbWorkspaceItem, QbWorkspaceItemHeaderStyleRow, QbWorkspaceItemHeaderRowStyle),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemHeaderRowDefaultStyles),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemStateRow),
    QB_DOC_FROM(QbWorkspaceItem, QbWorkspaceItemStateStyleRow, QbWorkspaceItemStateRowStyle),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemStateRowDefaultStyles),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemOverlayButton),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemOverlayButtonStyle),
    QB_DOC(QbWorkspaceItem, QbWorkspaceItemOverlayButtonDefaultStyles),
    QB_DOC(QbDialog, QbDialog),
    QB_DOC(QbDialog, QbDialogStyle),
    QB_DOC(QbDialog, QbDialogDefaultStyles),
    QB_DOC(QbPane, QbPane),
    QB_DOC(QbPane, QbPaneStyle),
    QB_DOC(QbPane, QbPaneDefaultStyles),
    QB_DOC(QbSelectionRect, QbSelectionRect),
    QB_DOC(QbSelectionRect, QbSelectionRectStyle),
    QB_DOC(QbSelectionRect, QbSelectionRectDefaultStyles),
    QB_DOC(QbIcon, QbIcon),
    QB_DOC(QbButton, QbButton),
    QB_DOC(QbButton, QbButtonStyle),
    QB_DOC(QbButton, QbButtonDefaultStyles),
    QB_DOC(QbText, QbText),
    QB_DOC(QbText, QbTextStyle),
    QB_DOC(QbText, QbTextDefaultStyles),
    QB_DOC(QbTextInput, QbTextInput),
    QB_DOC(QbTextInput, QbTextInputStyle),
    QB_DOC(QbTextInput, QbTextInputDefaultStyles),
    QB_DOC(QbLabel, QbLabel),
    QB_DOC(QbLabel, QbLabelStyle),
    QB_DOC(QbLabel, QbLabelDefaultStyles),
    QB_DOC(QbTextField, QbTextField),
    QB_DOC(QbTextField, QbTextFieldStyle),
    QB_DOC(QbTextField, QbTextFieldDefaultStyles),
    QB_DOC(QbSpinBox, QbSpinBox),
    QB_DOC(QbSpinBox, QbSpinBoxStyle),
    QB_DOC(QbSpinBox, QbSpinBoxDefaultStyles),
    QB_DOC(QbMeter, QbMeter),
    QB_DOC(QbMeter, QbMeterStyle),
    QB_DOC(QbFader, QbFader),
    QB_DOC(QbFader, QbFaderStyle),
    // The accordion's style documents are seen only inside their own folder.
    QB_DOC(QbAccordeon, QbAccordeon),
    QB_DOC(QbAccordeon, QbAccordeonItem),
    QB_DOC(QbAppBar, QbAppBar),
    QB_DOC(QbAppBar, QbAppBarStyle),
    QB_DOC(QbAppBar, QbAppBarButton),
    QB_DOC(QbAppBar, QbAppBarButtonStyle),
    QB_DOC(QbAppBar, QbAppBarButtonDefaultStyles),
    QB_DOC(QbAppBar, QbAppBarStateButton),
    QB_DOC(QbAppBar, QbAppBarStateButtonStyle),
    QB_DOC(QbAppBar, QbAppBarStateButtonDefaultStyles),
    QB_DOC(QbAppBar, QbAppBarNavButton),
    QB_DOC(QbAppBar, QbAppBarNavButtonStyle),
    QB_DOC(QbAppBar, QbAppBarNavButtonDefaultStyles),
    QB_NATIVE(QbAxisTemplate, QbAxis),
    QB_DOC(QbAxis, QbAxis),
    QB_DOC(QbAxis, QbAxisStyle),
    QB_DOC(QbAxis, QbAxisDefaultStyles),
    QB_DOC(QbTabButton, QbTabButton),
    QB_DOC(QbTabButton, QbTabButtonStyle),
    QB_DOC(QbTabButton, QbTabButtonDefaultStyles),
    QB_DOC(QbComboBox, QbComboBox),
    QB_DOC(QbComboBox, QbComboBoxStyle),
    QB_DOC(QbComboBox, QbComboBoxDefaultStyles),
    QB_DOC(QbCell, QbCell),
    QB_DOC(QbCell, QbCellContainer),
    QB_DOC(QbCell, QbCellStyle),
    QB_DOC(QbCell, QbCellGridProperties),
    QB_DOC(QbCell, QbCellDefaultStyles),
    QB_DOC(QbCell, QbCellComboBox),
    QB_DOC(QbCell, QbCellButton),
    QB_DOC(QbCell, QbCellLabel),
    QB_DOC(QbCell, QbCellTabBar),
    QB_DOC(QbCell, QbCellTabButton),
    QB_DOC(QbCell, QbCellTabPushButton),
    QB_DOC(QbCell, QbCellTextField),
    QB_DOC(QbCell, QbCellSpinBox),
    QB_DOC(QbCell, QbCellText),
};

#undef QB_DOC
#undef QB_DOC_FROM
#undef QB_NATIVE
#undef QB_NATIVE_PENDING

} // namespace

const std::vector<ControlType>& controlTypes()
{
    return g_controlTypes;
}

QUrl controlTypeUrl(const ControlType& type)
{
    if (!type.document)
        return {};
    return QUrl(QStringLiteral("qrc:/qml/") + QLatin1String(type.document));
}

bool isControlTypeBuilt(const ControlType& type)
{
    if (type.kind == ControlType::Native)
        return type.registerNative != nullptr;
    return QFile::exists(QStringLiteral(":/qml/") + QLatin1String(type.document));
}

void registerControlTypes(const char* uri)
{
    for (const ControlType& type : g_controlTypes) {
        // A document not among the resources is left out: the engine loads every
        // singleton of a module it imports, and a missing one would break them all.
        if (type.kind != ControlType::Native && !isControlTypeBuilt(type))
            continue;
        switch (type.kind) {
        case ControlType::Plain:
            qmlRegisterType(controlTypeUrl(type), uri, 1, 0, type.name);
            break;
        case ControlType::Singleton:
            qmlRegisterSingletonType(controlTypeUrl(type), uri, 1, 0, type.name);
            break;
        case ControlType::Native:
            if (type.registerNative)
                type.registerNative(uri, type.name);
            else
                qmlRegisterTypeNotAvailable(uri, 1, 0, type.name,
                                            QStringLiteral("%1 is not part of this build").arg(QLatin1String(type.name)));
            break;
        }
    }
}

} // namespace quibel::client
