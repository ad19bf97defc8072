// "APP": every constant as a property (name, type, value, order, flags) and as a class
// constant, the rack-slot ids, and what QML reads.

#include "QtPrinters.h"

#include <pelko-client/app/AppConstants.h>

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>

using namespace pelko::client;

namespace {

QVariant S(const char* utf8) { return QString::fromUtf8(utf8); }
// The double parameter decides the type: D(20) stores 20.0 as a double, whereas a plain 20 would
// become an int variant and fail the type check.
QVariant D(double value) { return value; }
// Counterpart of D for int properties. The choice between the two is part of the expectation:
// PEQ_GEQ_FREQ_MIN is D(20), but OPERATEPEQ_BODEPLOT_FREQ_MIN is I(20).
QVariant I(int value) { return value; }

// One row of the table. Its position in the array is a third, unwritten field, because row i is
// compared with the i-th property that the class itself declares.
struct Expected {
    // Compared letter by letter with the property name. QML finds constants by this spelling, so a
    // renamed constant has to change here and in the scripts that read it.
    const char* name;
    // Carries type and value at once, so {"RACK_SIZE", I(8)} expects an int property that reads 8.
    QVariant value;
};

// Rows follow the declaration order of the properties, not the alphabet or a grouping, which is
// why a fault journal resource stands among the last rows. A new constant needs its row at the
// same position as its property; a row in the wrong place stops the test at the first name that
// differs. The u8 prefix keeps symbols such as Ω and ✓ in UTF-8 whatever the compiler's execution
// character set, which is what S decodes.
const Expected expectedConstants[] = {
        {"APP_ORGANISATIONNAME", S(u8"Helvanor")},
        {"APP_APPLICATIONNAME", S(u8"Helvanor VESK")},
        {"APP_APPLICATIONTITLE", S(u8"Helvanor VESK")},
        {"ALIAS_APPLICATIONSTATE", S(u8"ApplicationState")},
        {"ALIAS_RACKSCREENSTATE", S(u8"RackScreenState")},
        {"ALIAS_AMPLIFIERSCREENSTATE", S(u8"AmplifierScreenState")},
        {"ALIAS_CONFIGGROUPSCREENSTATE", S(u8"ConfigGroupScreenState")},
        {"ALIAS_CONFIGGROUPPEQSCREENSTATE", S(u8"ConfigGroupPeqScreenState")},
        {"ALIAS_CONTROLGROUPSCREENSTATE", S(u8"ControlGroupScreenState")},
        {"ALIAS_OPERATESCREENSTATE", S(u8"OperateScreenState")},
        {"ALIAS_OPERATEPEQSCREENSTATE", S(u8"OperatePeqScreenState")},
        {"RESOURCE_APPLICATIONCTRL", S(u8"application")},
        {"RESOURCE_APPLICATION", S(u8"quibel::server::ApplicationState")},
        {"RESOURCE_DISCOVEREDDEVICE", S(u8"pelko::server::DiscoveredDevice")},
        {"RESOURCE_AMPLIFIERTYPE", S(u8"pelko::server::AmplifierType")},
        {"RESOURCE_AMPLIFIERRACK", S(u8"pelko::server::AmplifierRack")},
        {"RESOURCE_AMPLIFIER", S(u8"pelko::server::Amplifier")},
        {"RESOURCE_AMPLIFIERERRORFLAGS", S(u8"pelko::server::AmplifierErrorFlags")},
        {"RESOURCE_AMPLIFIERCHANNEL", S(u8"pelko::server::AmplifierChannel")},
        {"RESOURCE_AMPLIFIERCHANNELERRORFLAGS", S(u8"pelko::server::AmplifierChannelErrorFlags")},
        {"RESOURCE_CONFIGGROUP", S(u8"pelko::server::ConfigGroup")},
        {"RESOURCE_CONTROLGROUP", S(u8"pelko::server::ControlGroup")},
        {"RESOURCE_RELATIVEFADER", S(u8"pelko::server::RelativeFader")},
        {"RESOURCE_VU", S(u8"pelko::server::Vu")},
        {"RESOURCE_PEQFILTERBANK", S(u8"pelko::server::PEQFilterBank")},
        {"RESOURCE_PEQFILTERPOINT", S(u8"pelko::server::PEQFilterPoint")},
        {"RESOURCE_GEQFILTERBANK", S(u8"pelko::server::GEQFilterBank")},
        {"RESOURCE_GEQFILTERPOINT", S(u8"pelko::server::GEQFilterPoint")},
        {"RESOURCE_WORKFLOW", S(u8"pelko::server::Workflow")},
        {"RESOURCE_NOTIFICATION", S(u8"quibel::server::Notification")},
        {"RESOURCE_DELAY", S(u8"pelko::server::Delay")},
        {"RESOURCE_FIRMWAREUPDATE", S(u8"pelko::server::FirmwareUpdate")},
        {"RESOURCE_XOVERFILTER", S(u8"pelko::server::XOverFilter")},
        {"RESOURCE_PEAKLIMITER", S(u8"pelko::server::PeakLimiter")},
        {"RESOURCE_SCENE", S(u8"pelko::server::Scene")},
        {"RESOURCE_SYSTEMPRESET", S(u8"pelko::server::SystemPreset")},
        {"RESOURCE_SYSTEMSETTING", S(u8"pelko::server::SystemSetting")},
        {"RESOURCE_RECOVERY", S(u8"recovery")},
        {"RESOURCE_HISTORY", S(u8"history")},
        {"EMPTY_GUID", S(u8"{00000000-0000-0000-0000-000000000000}")},
        {"APPLICATIONDIRECTORY_FILEURIPREFIX", S(u8"file:///")},
        {"APPLICATIONDIRECTORY_MACOS_RESOURCESFOLDER", S(u8"Resources")},
        {"APPLICATIONDIRECTORY_FIRMWAREFOLDER", S(u8"firmware")},
        {"APPLICATIONDIRECTORY_QUICKSTARTGUIDE", S(u8"/QuickStartGuide.pdf")},
        {"DEFAULT_PROJECT_NAME", S(u8"Untitled")},
        {"PROJECT_FILE_EXTENSION", S(u8"vesk")},
        {"FILEFILTER_FIRMWARE", S(u8"Amplifier Firmware (*.bin)")},
        {"FILEFILTER_SPEAKERSETTING", S(u8"SpeakerSettings (*.sps)")},
        {"FILEFILTER_PROJECTFILE", S(u8"Helvanor VESK Project (*.vesk)")},
        {"RACK_SIZE", I(8)},
        {"RACK_SECTION_SIZE", I(4)},
        {"AMPLIFIER_NAME_MAXLENGTH", I(30)},
        {"PEQ_GEQ_FREQ_MIN", D(20)},
        {"PEQ_GEQ_FREQ_MAX", D(20000)},
        {"PEQ_GAIN_MIN", D(-18)},
        {"PEQ_GAIN_MAX", D(12)},
        {"PEQ_GAIN_VISUAL_MIN", D(-18)},
        {"PEQ_GAIN_VISUAL_MAX", D(18)},
        {"GEQ_GAIN_MIN", D(-12)},
        {"GEQ_GAIN_MAX", D(12)},
        {"GEQ_GAIN_VISUAL_MIN", D(-35)},
        {"GEQ_GAIN_VISUAL_MAX", D(35)},
        {"PEQ_QUALITY_MIN", D(0.4)},
        {"PEQ_QUALITY_MAX", D(2)},
        {"PEQ_QUALITYPEQ_MIN", D(0.4)},
        {"PEQ_QUALITYPEQ_MAX", D(40)},
        {"AMPCHANNEL_GAIN_MAX", D(0)},
        {"AMPCHANNEL_GAIN_MIN", D(-80)},
        {"AMPCHANNEL_INPUTVU_MAX", D(20)},
        {"AMPCHANNEL_INPUTVU_MIN_RED", D(20)},
        {"AMPCHANNEL_INPUTVU_MIN_YELLOW", D(12)},
        {"AMPCHANNEL_INPUTVU_MIN", D(-40)},
        {"AMPCHANNEL_OUTPUTVU_MAX", D(0)},
        {"AMPCHANNEL_OUTPUTVU_MIN_RED", D(0)},
        {"AMPCHANNEL_OUTPUTVU_MIN_YELLOW", D(-3)},
        {"AMPCHANNEL_OUTPUTVU_MIN", D(-50)},
        {"CONTROLGROUP_GAIN_MAX", D(0)},
        {"CONTROLGROUP_GAIN_MIN", D(-80)},
        {"CONTROLGROUP_INPUTVU_MAX", D(20)},
        {"CONTROLGROUP_INPUTVU_MIN_RED", D(20)},
        {"CONTROLGROUP_INPUTVU_MIN_YELLOW", D(12)},
        {"CONTROLGROUP_INPUTVU_MIN", D(-40)},
        {"CONTROLGROUP_OUTPUTVU_MAX", D(0)},
        {"CONTROLGROUP_OUTPUTVU_MIN_RED", D(0)},
        {"CONTROLGROUP_OUTPUTVU_MIN_YELLOW", D(-3)},
        {"CONTROLGROUP_OUTPUTVU_MIN", D(-50)},
        {"CONTROLGROUP_OUTPUTVU_TICKCOUNT", I(10)},
        {"CONFIGGROUP_LOADLIMIT_MIN", D(0)},
        {"CONFIGGROUP_LOADLIMIT_MAX", D(1000)},
        {"CONFIGGROUP_XOVER_HP_FREQ_MIN", D(20)},
        {"CONFIGGROUP_XOVER_HP_FREQ_MAX", D(20000)},
        {"CONFIGGROUP_XOVER_LP_FREQ_MIN", D(20)},
        {"CONFIGGROUP_XOVER_LP_FREQ_MAX", D(20000)},
        {"CONFIGGROUP_XOVER_TRIM_MIN", D(-30)},
        {"CONFIGGROUP_XOVER_TRIM_MAX", D(6)},
        {"CONFIGGROUP_XOVER_TRIM_DECIMALS", I(1)},
        {"CONFIGGROUP_XOVER_TRIM_STEPSIZE", D(0.1)},
        {"CONFIGGROUP_XOVER_DELAY_MIN", D(0)},
        {"CONFIGGROUP_XOVER_DELAY_DECIMALS", I(0)},
        {"CONFIGGROUP_XOVER_DELAY_STEPSIZE", D(1)},
        {"CONFIGGROUP_PEAKLIMITER_THRESHOLD_MIN", D(15)},
        {"CONFIGGROUP_PEAKLIMITER_THRESHOLD_MAX", D(500)},
        {"CONFIGGROUP_PEAKLIMITER_ATTACK_MIN", D(0)},
        {"CONFIGGROUP_PEAKLIMITER_ATTACK_MAX", D(50)},
        {"CONFIGGROUP_PEAKLIMITER_RELEASE_MIN", D(0)},
        {"CONFIGGROUP_PEAKLIMITER_RELEASE_MAX", D(1000)},
        {"OPERATEPEQ_BODEPLOT_FREQ_MIN", I(20)},
        {"OPERATEPEQ_BODEPLOT_FREQ_MAX", I(20000)},
        {"OPERATEPEQ_BODEPLOT_GAIN_PEQ_MIN", I(-18)},
        {"OPERATEPEQ_BODEPLOT_GAIN_PEQ_MAX", I(18)},
        {"OPERATEPEQ_BODEPLOT_GAIN_GEQ_MIN", I(-35)},
        {"OPERATEPEQ_BODEPLOT_GAIN_GEQ_MAX", I(35)},
        {"OPERATEPEQ_DELAY_MIN", I(0)},
        {"OPERATEPEQ_GEQFADERS_DELTA", I(5)},
        {"BODEPLOT_LIMITER_X_MIN", I(-19)},
        {"BODEPLOT_LIMITER_X_MAX", I(22)},
        {"BODEPLOT_LIMITER_X_INCREMENT", I(5)},
        {"BODEPLOT_LIMITER_Y_INCREMENT", I(0)},
        {"BODEPLOT_LIMITER_Y_VPK_AXIS_MIN", D(4.86)},
        {"BODEPLOT_LIMITER_Y_VPK_AXIS_MAX", D(549.02)},
        {"BODEPLOT_LIMITER_Y_VPK_RANGE_MIN", D(15)},
        {"BODEPLOT_LIMITER_Y_VPK_RANGE_MAX", D(500)},
        {"PEQ_GEQ_FREQ_UNIT", S(u8"Hz")},
        {"PEQ_GEQ_GAIN_UNIT", S(u8"dB")},
        {"PEQ_SLOPE_UNIT", S(u8"dB")},
        {"CONFIGGROUP_LOADLIMIT_UNIT", S(u8"Ω")},
        {"CONFIGGROUP_XOVER_HP_FREQ_UNIT", S(u8"Hz")},
        {"CONFIGGROUP_XOVER_LP_FREQ_UNIT", S(u8"Hz")},
        {"CONFIGGROUP_XOVER_TRIM_SUFFIX", S(u8"dB")},
        {"CONFIGGROUP_PEAKLIMITER_THRESHOLD_UNIT", S(u8"Vpk")},
        {"CONFIGGROUP_PEAKLIMITER_ATTACK_UNIT", S(u8"ms")},
        {"CONFIGGROUP_PEAKLIMITER_RELEASE_UNIT", S(u8"ms")},
        {"BODEPLOT_LIMITER_BOX_LABEL", S(u8"L")},
        {"KEY_TEMPERATURE_FAHRENHEIT", S(u8"F")},
        {"KEY_TEMPERATURE_CELSIUS", S(u8"C")},
        {"KEY_DELAY_MICROSECOND", S(u8"us")},
        {"KEY_DELAY_MILLISECONDS", S(u8"ms")},
        {"KEY_DELAY_SECOND", S(u8"s")},
        {"KEY_DELAY_SAMPLE", S(u8"samples")},
        {"KEY_DELAY_FEET", S(u8"ft")},
        {"KEY_DELAY_INCH", S(u8"in")},
        {"KEY_DELAY_CENTIMETER", S(u8"cm")},
        {"KEY_DELAY_METER", S(u8"m")},
        {"KEY_PEQ_FILTERTYPE_HP", S(u8"HP")},
        {"KEY_PEQ_FILTERTYPE_HS", S(u8"HS")},
        {"KEY_PEQ_FILTERTYPE_PEQ", S(u8"PEQ")},
        {"KEY_PEQ_FILTERTYPE_LS", S(u8"LS")},
        {"KEY_PEQ_FILTERTYPE_LP", S(u8"LP")},
        {"KEY_PEQ_FILTERTYPE_AP", S(u8"AP")},
        {"KEY_PEQ_SLOPE_6", S(u8"6")},
        {"KEY_PEQ_SLOPE_12", S(u8"12")},
        {"KEY_PEQ_ORDER_FIRST", S(u8"6")},
        {"KEY_PEQ_ORDER_SECOND", S(u8"12")},
        {"KEY_ZOOM_AUTO", S(u8"0.0")},
        {"KEY_ZOOM_SMALL", D(0.75)},
        {"KEY_ZOOM_DEFAULT", D(1)},
        {"KEY_ZOOM_LARGE", D(1.25)},
        {"KEY_RACK_TEMPLATES_SECTION_FILTER_TB", S(u8"TB")},
        {"KEY_RACK_TEMPLATES_SECTION_FILTER_TA", S(u8"TA")},
        {"KEY_AMLIFIER_MODE_NORMAL", S(u8"NORMAL")},
        {"KEY_AMLIFIER_MODE_BRIDGED", S(u8"BRIDGED")},
        {"KEY_CONFIGGROUP_INPUTROUTING_A", S(u8"A")},
        {"KEY_CONFIGGROUP_INPUTROUTING_B", S(u8"B")},
        {"KEY_CONFIGGROUP_INPUTROUTING_AB", S(u8"A+B")},
        {"KEY_CONFIGGROUP_INPUTROUTING_STEREO", S(u8"STEREO")},
        {"KEY_CONFIGGROUP_XOVER_HP", S(u8"HP")},
        {"KEY_CONFIGGROUP_XOVER_LP", S(u8"LP")},
        {"KEY_CONFIGGROUP_POLARITY_NORMAL", S(u8"Normal")},
        {"KEY_CONFIGGROUP_POLARITY_INVERTED", S(u8"Inverted")},
        {"KEY_CONFIGGROUPPEQ_MODE_PEAKLIMITER", S(u8"PEAKLIMITER")},
        {"KEY_CONFIGGROUPPEQ_MODE_XOVER", S(u8"XOVER")},
        {"KEY_CONFIGGROUPPEQ_MODE_PEQ", S(u8"PEQ")},
        {"KEY_CONTROLGROUP_FEATURE_GEQ", S(u8"GEQ")},
        {"KEY_CONTROLGROUP_FEATURE_PEQ", S(u8"PEQ")},
        {"KEY_CONTROLGROUP_FEATURE_DELAY", S(u8"DELAY")},
        {"KEY_CONTROLGROUP_COLOR_1", S(u8"#A7092B")},
        {"KEY_CONTROLGROUP_COLOR_2", S(u8"#512A57")},
        {"KEY_CONTROLGROUP_COLOR_3", S(u8"#051B83")},
        {"KEY_CONTROLGROUP_COLOR_4", S(u8"#07589F")},
        {"KEY_CONTROLGROUP_COLOR_5", S(u8"#044958")},
        {"KEY_OPERATE_SCENEDIALOG_GPI_OFF", S(u8"OFF")},
        {"KEY_OPERATE_SCENEDIALOG_GPI_GPI1", S(u8"GPI1")},
        {"KEY_OPERATE_SCENEDIALOG_GPI_GPI2", S(u8"GPI2")},
        {"KEY_OPERATEPEQ_MODE_GEQ", S(u8"GEQ")},
        {"KEY_OPERATEPEQ_MODE_PEQ", S(u8"PEQ")},
        {"KEY_OPERATEPEQ_MODE_DELAY", S(u8"DELAY")},
        {"TEXT_CHANNEL_SELECTED", S(u8"✓")},
        {"TEXT_OUTPUTVU_SHORT", S(u8"OUT")},
        {"TEXT_INPUTVU_SHORT", S(u8"IN")},
        {"AMPLIFIER_CHANNELA_DEFAULTNAME", S(u8"Ch.A")},
        {"AMPLIFIER_CHANNELB_DEFAULTNAME", S(u8"Ch.B")},
        {"QBICON_SIZECLASS_SMALL", S(u8"S")},
        {"QBICON_SIZECLASS_MEDIUM", S(u8"M")},
        {"ICONKEY_TABLIST_ADD", S(u8"plus")},
        {"ICONKEY_WARNING", S(u8"warning")},
        {"TEXT_DIALOG_HEADER", S(u8"Helvanor VESK")},
        {"TEXT_DIALOG_OK_BUTTON", S(u8"OK")},
        {"TEXT_DIALOG_CANCEL_BUTTON", S(u8"CANCEL")},
        {"TEXT_DEFAULT_DIALOG_YES_BUTTON", S(u8"YES")},
        {"TEXT_DEFAULT_DIALOG_NO_BUTTON", S(u8"NO")},
        {"TEXT_SCENE_REMOVAL_CONFIRM_DIALOG", S(u8"This change will also remove all scenes of the project. Continue?")},
        {"TEXT_CLOSE_APP_SAVECONFIRM", S(u8"Do you want to save changes to \"%1\"?")},
        {"TEXT_CLOSE_APP_SAVECONFIRM_ONLINE", S(u8"Do you want to save changes to \"%1\"? The amplifiers keep playing with the settings they have now.")},
        {"TEXT_LOADING_MESSAGE", S(u8"...")},
        {"TEXT_LOADING_MESSAGE_INTITALIZING", S(u8"initializing...")},
        {"TEXT_LOADING_MESSAGE_PROJECT_NEW", S(u8"creating new project...")},
        {"TEXT_LOADING_MESSAGE_PROJECT_LOAD", S(u8"loading project...")},
        {"TEXT_LOADING_MESSAGE_PROJECT_SAVE", S(u8"saving project...")},
        {"TEXT_APPBAR_FILE", S(u8"☰ File")},
        {"TEXT_APPBAR_ONLINE_CONFIRM", S(u8"Do you want to go online and write the settings to the connected devices?")},
        {"TEXT_GOONLINE_QUESTION", S(u8"Going online: read the settings of the amplifiers into the project, or write the project to the amplifiers?")},
        {"TEXT_GOONLINE_READING", S(u8"Reading the amplifiers...")},
        {"TEXT_GOONLINE_READ_BUTTON", S(u8"Read from amplifiers")},
        {"TEXT_GOONLINE_WRITE_BUTTON", S(u8"Write project to amplifiers")},
        {"TEXT_GOONLINE_SAME", S(u8"same")},
        {"TEXT_GOONLINE_DIFFERS", S(u8"differs: ")},
        {"TEXT_GOONLINE_NOT_PRESENT", S(u8"not present")},
        {"TEXT_GOONLINE_NOT_READ", S(u8"not read")},
        {"TEXT_GOONLINE_READING_COUNT", S(u8"Reading the amplifiers... %1 of %2")},
        {"TEXT_GOONLINE_MORE", S(u8"and %1 more")},
        {"TEXT_GOONLINE_ALL", S(u8"all")},
        {"TEXT_GOONLINE_LESS", S(u8"less")},
        {"TEXT_GOONLINE_UNREAD", S(u8"Not read: %1. What going online would change on them is not known: choose with care.")},
        {"TEXT_APPBAR_RACK", S(u8"Rack")},
        {"ICONKEY_APPBAR_RACK", S(u8"rack")},
        {"TEXT_APPBAR_AMPLIFIER", S(u8"Amplifier")},
        {"ICONKEY_APPBAR_AMPLIFIER", S(u8"amp")},
        {"TEXT_APPBAR_CONFIGURATION", S(u8"Configuration")},
        {"ICONKEY_APPBAR_CONFIGURATION", S(u8"configuration")},
        {"TEXT_APPBAR_CONTROLS", S(u8"Controls")},
        {"ICONKEY_APPBAR_CONTROLS", S(u8"control")},
        {"TEXT_APPBAR_OPERATION", S(u8"Operation")},
        {"ICONKEY_APPBAR_OPERATION", S(u8"operate")},
        {"TEXT_APPBAR_SUPERVISION", S(u8"Supervision")},
        {"ICONKEY_APPBAR_SUPERVISION", S(u8"supervision")},
        {"TEXT_APPBAR_FILE_NEW", S(u8"New")},
        {"TEXT_APPBAR_FILE_NEW_CONFIRM", S(u8"Do you want to save changes to \"%1\"?")},
        {"TEXT_APPBAR_FILE_LOAD", S(u8"Load")},
        {"TEXT_APPBAR_FILE_LOAD_DIALOG_TITLE", S(u8"Please choose project file")},
        {"TEXT_APPBAR_FILE_LOAD_CONFIRM", S(u8"Do you want to save changes to \"%1\"?")},
        {"TEXT_APPBAR_FILE_SAVE", S(u8"Save")},
        {"TEXT_APPBAR_FILE_SAVEAS", S(u8"Save As")},
        {"TEXT_APPBAR_FILE_UNDO", S(u8"Undo: %1")},
        {"TEXT_APPBAR_FILE_REDO", S(u8"Redo: %1")},
        {"TEXT_APPBAR_FILE_RECENT", S(u8"Recent Projects")},
        {"TEXT_APPBAR_FILE_RECENT_MISSING", S(u8"(missing)")},
        {"TEXT_RECENT_PROJECT_MISSING", S(u8"The project file \"%1\" is missing; it was removed from the recent projects.")},
        {"TEXT_RECOVERY_CONFIRM", S(u8"Unsaved changes of \"%1\" from %2 were kept when Helvanor VESK ended unexpectedly. Do you want to restore them?")},
        {"TEXT_RECOVERY_RESTORE_BUTTON", S(u8"RESTORE")},
        {"TEXT_RECOVERY_LATER_BUTTON", S(u8"LATER")},
        {"TEXT_RECOVERY_DISCARD_BUTTON", S(u8"DISCARD")},
        {"TEXT_RECOVERY_DISCARD_CONFIRM", S(u8"Delete the unsaved changes of \"%1\" from %2? They cannot be restored afterwards.")},
        {"TEXT_RECOVERY_DELETE_BUTTON", S(u8"DELETE")},
        {"TEXT_RECOVERY_KEEP_BUTTON", S(u8"KEEP")},
        {"TEXT_APPBAR_FILE_SAVE_DIALOG_TITLE", S(u8"Save project as")},
        {"TEXT_APPBAR_FILE_SETTINGS", S(u8"Settings")},
        {"TEXT_APPBAR_FILE_HELP", S(u8"Quick Start Guide")},
        {"TEXT_APPBAR_FILE_HELP_NOVIEWER", S(u8"No program to show the Quick Start Guide was found. It is the file %1.")},
        {"TEXT_APPBAR_FILE_HELP_FAILED", S(u8"The Quick Start Guide could not be shown. It is the file %1.")},
        {"TEXT_APPBAR_FILE_EXIT", S(u8"Exit")},
        {"TEXT_APPBAR_FILE_VERSION", S(u8"Version: ")},
        {"TEXT_APPBAR_FILE_SETTINGS_SECTION_TITLE", S(u8"Settings")},
        {"ICONKEY_APPBAR_FILE_SETTINGS_SECTION", S(u8"configuration")},
        {"TEXT_APPBAR_FILE_SETTINGS_TEMPERATURE", S(u8"Temperature")},
        {"TEXT_APPBAR_FILE_SETTINGS_TEMPERATURE_FAHRENHEIT", S(u8"℉")},
        {"TEXT_APPBAR_FILE_SETTINGS_TEMPERATURE_CELSIUS", S(u8"℃")},
        {"TEXT_APPBAR_FILE_SETTINGS_DEFAULTDELAYUNIT", S(u8"Default Delay Unit")},
        {"TEXT_APPBAR_FILE_SETTINGS_ZOOM", S(u8"Zoom")},
        {"TEXT_APPBAR_FILE_SETTINGS_ZOOM_AUTO", S(u8"auto")},
        {"TEXT_APPBAR_FILE_SETTINGS_ZOOM_SMALL", S(u8"75%")},
        {"TEXT_APPBAR_FILE_SETTINGS_ZOOM_DEFAULT", S(u8"100%")},
        {"TEXT_APPBAR_FILE_SETTINGS_ZOOM_LARGE", S(u8"125%")},
        {"ICONKEY_RACK_DRAG", S(u8"drag_handle")},
        {"ICONKEY_RACK_FIND", S(u8"search")},
        {"ICONKEY_RACK_DELETE", S(u8"delete")},
        {"ICONKEY_RACK_STATE_TEMPLATE", S(u8"device_template")},
        {"ICONKEY_RACK_STATE_DEVICE", S(u8"device")},
        {"ICONKEY_RACK_STATE_DEVICEOFFLINE", S(u8"device_offline")},
        {"ICONKEY_RACK_STATE_DEVICEONLINE", S(u8"device_discovered")},
        {"ICONKEY_RACK_SECTION", S(u8"rack")},
        {"ICONKEY_RACK_TEMPLATES_SECTION", S(u8"amp")},
        {"ICONKEY_RACK_DISCOVEREDDEVICES_SECTION", S(u8"amp")},
        {"TEXT_RACK_SECTION_TITLE", S(u8"Racks")},
        {"TEXT_RACK_EMPTYSLOT", S(u8"Drag your amplifier onto the rack")},
        {"TEXT_RACK_TEMPLATES_SECTION_TITLE", S(u8"Offline Amplifier Device List")},
        {"TEXT_RACK_DISCOVEREDDEVICES_SECTION_TITLE", S(u8"Amplifiers found via USB / Network")},
        {"TEXT_PEQ_FLATTEN", S(u8"Flatten all EQ")},
        {"TEXT_PEQ_FLATTEN_BUTTON", S(u8"FLATTEN")},
        {"TEXT_PEQ_FLATTEN_BUTTON_CONFIRM", S(u8"Do you want to flatten the PEQ?")},
        {"TEXT_PEQ_BYPASSALL", S(u8"Bypass all EQ")},
        {"TEXT_PEQ_BYPASSALL_BUTTON", S(u8"BYPASS ALL")},
        {"TEXT_PEQ_EQ", S(u8"EQ")},
        {"TEXT_PEQ_BYPASS", S(u8"Bypass")},
        {"TEXT_PEQ_BYPASS_BUTTON", S(u8"BYPASS")},
        {"TEXT_PEQ_TYPE", S(u8"Type")},
        {"TEXT_PEQ_FREQUENCY", S(u8"Frequency")},
        {"TEXT_PEQ_GAIN", S(u8"Gain")},
        {"TEXT_PEQ_SLOPE", S(u8"Slope")},
        {"TEXT_PEQ_ORDER", S(u8"Order")},
        {"TEXT_PEQ_ORDER_FIRST", S(u8"1st")},
        {"TEXT_PEQ_ORDER_SECOND", S(u8"2nd")},
        {"TEXT_PEQ_QUALITY", S(u8"Quality")},
        {"ICONKEY_AMPLIFIER_SECTION", S(u8"amp")},
        {"TEXT_AMPLIFIER_SECTION_TITLE", S(u8"Amplifier")},
        {"TEXT_AMPLIFIER_NOSELECTION", S(u8"No amplifier selected")},
        {"TEXT_AMPLIFIER_NAME", S(u8"Name")},
        {"TEXT_AMPLIFIER_MODEL", S(u8"Model")},
        {"TEXT_AMPLIFIER_PRESET", S(u8"Preset")},
        {"TEXT_AMPLIFIER_MODE", S(u8"Mode")},
        {"TEXT_AMPLIFIER_FIRMWARE", S(u8"Firmware Version")},
        {"TEXT_AMPLIFIER_FIRMWARE_UNKNOWN", S(u8"Unknown")},
        {"TEXT_AMPLIFIER_FIRMWARE_UPLOAD_BUTTON", S(u8"UPLOAD FIRMWARE")},
        {"TEXT_AMPLIFIER_FIRMWARE_UPLOAD_DIALOG_TITLE", S(u8"Please choose firmware file")},
        {"TEXT_AMPLIFIER_FIRMWARE_CLEARLOG", S(u8"CLEAR LOG")},
        {"TEXT_CONFIGGROUP_NOGROUP", S(u8"No Configuration groups have been created")},
        {"TEXT_CONFIGGROUP_INACTIVEWARNING", S(u8"Configuration is inactive, because no amplifier channel is selected")},
        {"TEXT_CONFIGGROUP_LABEL", S(u8"Label")},
        {"TEXT_CONFIGGROUP_INPUTROUTING", S(u8"Input Routing")},
        {"TEXT_CONFIGGROUP_SPEAKERSETTING", S(u8"Speaker Setting")},
        {"TEXT_CONFIGGROUP_SPEAKERSETTING_WARNING_SHORT", S(u8"Use caution when selecting a speaker setting!")},
        {"TEXT_CONFIGGROUP_SPEAKERSETTING_WARNING", S(u8"Be aware that loading a speaker setting that does not fit to the connected loudspeakers may damage them!")},
        {"TEXT_CONFIGGROUP_SPEAKERSETTING_LOADSETTING_BUTTON", S(u8"LOAD SETTING")},
        {"TEXT_CONFIGGROUP_SPEAKERSETTING_LOADSETTING_DIALOG_TITLE", S(u8"Please choose speaker setting file")},
        {"TEXT_CONFIGGROUP_SPEAKERSETTING_CLEARSETTING_BUTTON", S(u8"CLEAR SETTING")},
        {"TEXT_CONFIGGROUP_LOADLIMIT", S(u8"Load Limits (low/high)")},
        {"TEXT_CONFIGGROUP_DELETEGROUP_BUTTON", S(u8"DELETE GROUP")},
        {"TEXT_CONFIGGROUP_DELETEGROUP_BUTTON_CONFIRM", S(u8"Do you want to delete the configuration group \"%1\"?")},
        {"TEXT_CONFIGGROUP_PEQ", S(u8"PEQ")},
        {"TEXT_CONFIGGROUP_XOVER", S(u8"X-Over")},
        {"TEXT_CONFIGGROUP_XOVER_HP", S(u8"HIPASS")},
        {"TEXT_CONFIGGROUP_XOVER_LP", S(u8"LOPASS")},
        {"TEXT_CONFIGGROUP_XOVER_DELAY", S(u8"Delay")},
        {"TEXT_CONFIGGROUP_XOVER_DELAY_BYPASS_BUTTON", S(u8"BYPASS")},
        {"TEXT_CONFIGGROUP_XOVER_TRIM", S(u8"Trim")},
        {"TEXT_CONFIGGROUP_XOVER_POLARITY", S(u8"Polarity")},
        {"TEXT_CONFIGGROUP_PEAKLIMITER", S(u8"Peak Limiter")},
        {"TEXT_CONFIGGROUP_PEAKLIMITER_THRESHOLD", S(u8"Threshold")},
        {"TEXT_CONFIGGROUP_PEAKLIMITER_ATTACK", S(u8"Attack")},
        {"TEXT_CONFIGGROUP_PEAKLIMITER_RELEASE", S(u8"Release")},
        {"TEXT_CONFIGGROUP_PEAKLIMITER_BYPASS", S(u8"Bypass")},
        {"TEXT_CONFIGGROUP_PEAKLIMITER_BYPASS_BUTTON", S(u8"BYPASS")},
        {"TEXT_CONTROLGROUP_NOGROUP", S(u8"No Control groups have been created")},
        {"TEXT_CONTROLGROUP_INACTIVEWARNING", S(u8"Control is inactive, because no amplifier channel is selected")},
        {"TEXT_CONTROLGROUP_LABEL", S(u8"Label")},
        {"TEXT_CONTROLGROUP_FEATURE", S(u8"Features")},
        {"TEXT_CONTROLGROUP_COLOR", S(u8"Color")},
        {"TEXT_CONTROLGROUP_TABPOSITION", S(u8"Tab Position")},
        {"TEXT_CONTROLGROUP_TABPOSITION_MOVELEFT_BUTTON", S(u8"Move left")},
        {"TEXT_CONTROLGROUP_TABPOSITION_MOVERIGHT_BUTTON", S(u8"Move right")},
        {"TEXT_CONTROLGROUP_DELETEGROUP_BUTTON", S(u8"DELETE GROUP")},
        {"TEXT_CONTROLGROUP_DELETEGROUP_BUTTON_CONFIRM", S(u8"Do you want to delete the control group \"%1\"?")},
        {"TEXT_OPERATE_NOGROUP", S(u8"No active Control groups found")},
        {"TEXT_OPERATE_SCENE", S(u8"SCENE")},
        {"TEXT_OPERATE_RECALL", S(u8"Recall")},
        {"TEXT_OPERATE_SCENEDIALOG_NAME", S(u8"Name")},
        {"TEXT_OPERATE_SCENEDIALOG_MEMORYSLOT", S(u8"Memory Slot")},
        {"TEXT_OPERATE_SCENEDIALOG_GPI", S(u8"GPI")},
        {"TEXT_OPERATE_SCENEDIALOG_STORE_BUTTON", S(u8"Store")},
        {"TEXT_OPERATE_SCENEDIALOG_CANCEL_BUTTON", S(u8"Cancel")},
        {"TEXT_OPERATE_RECALL_CONFIRM", S(u8"Do you want to recall the configuration of the \"%1\" slot?")},
        {"TEXT_OPERATE_CLEAR_CONFIRM", S(u8"Do you want to clear the configuration of the \"%1\" slot?")},
        {"TEXT_OPERATEPEQ_GEQ_BYPASS_BUTTON_SHORT", S(u8"B")},
        {"TEXT_OPERATEPEQ_GEQ_BYPASS_BUTTON", S(u8"BYPASS")},
        {"TEXT_OPERATEPEQ_GEQ_BYPASSALL_BUTTON", S(u8"BYPASS ALL")},
        {"TEXT_OPERATEPEQ_GEQ_FLATTEN_BUTTON", S(u8"FLATTEN")},
        {"TEXT_OPERATEPEQ_GEQ_FLATTEN_BUTTON_CONFIRM", S(u8"Do you want to flatten the GEQ?")},
        {"ICONKEY_OPERATEPEQ_DELAYHANDLE", S(u8"mute_off")},
        {"TEXT_OPERATEPEQ_DELAY_SECTION_TITLE", S(u8"Delay")},
        {"TEXT_OPERATEPEQ_DELAY_DELAYUNIT", S(u8"Delay Unit")},
        {"TEXT_OPERATEPEQ_DELAY_BYPASS", S(u8"Delay Bypass")},
        {"TEXT_OPERATEPEQ_DELAY_BYPASS_BUTTON", S(u8"BYPASS")},
        {"TEXT_SUPERVISION_PROTECT", S(u8"Protect")},
        {"TEXT_SUPERVISION_PRESET", S(u8"Preset")},
        {"TEXT_SUPERVISION_ROUTING", S(u8"Routing")},
        {"TEXT_SUPERVISION_INPUT", S(u8"Input")},
        {"TEXT_SUPERVISION_CLIP", S(u8"Clip")},
        {"TEXT_SUPERVISION_PEQ", S(u8"PEQ")},
        {"TEXT_SUPERVISION_GEQ", S(u8"GEQ")},
        {"TEXT_SUPERVISION_DELAY", S(u8"Delay")},
        {"TEXT_SUPERVISION_LEVEL", S(u8"Level\ndB")},
        {"TEXT_SUPERVISION_MUTE", S(u8"Mute")},
        {"TEXT_SUPERVISION_OUTPUT", S(u8"Output")},
        {"TEXT_SUPERVISION_LIMIT", S(u8"Limit")},
        {"TEXT_SUPERVISION_OPEN", S(u8"Open")},
        {"TEXT_SUPERVISION_SHORT", S(u8"Short")},
        {"TEXT_SUPERVISION_IMPVALID", S(u8"Imp Valid")},
        {"TEXT_SUPERVISION_IMP", S(u8"Impedance\nΩ")},
        {"TEXT_SUPERVISION_SPEAKERSETTING", S(u8"Speaker\nSetting")},
        {"TEXT_SUPERVISION_OVERLAY_STANDBY", S(u8"standby")},
        {"TEXT_SUPERVISION_OVERLAY_OFFLINE", S(u8"offline")},
        {"TEXT_SUPERVISION_IMP_TOO_BIG", S(u8"∞")},
        {"TEXT_SUPERVISION_IMP_INVALID", S(u8"-")},
        {"TEXT_AMPLIFIER_LOST", S(u8"lost")},
        {"TEXT_NOTIFICATIONS_FOLDED", S(u8"%1 notices")},
        {"RESOURCE_FAULTJOURNALENTRY", S(u8"pelko::server::FaultJournalEntry")},
        {"TEXT_SUPERVISION_JOURNAL", S(u8"Fault journal")},
        {"TEXT_SUPERVISION_JOURNAL_ALL", S(u8"All amplifiers")},
        {"TEXT_SUPERVISION_JOURNAL_EXPORT", S(u8"Export CSV")},
        {"TEXT_SUPERVISION_JOURNAL_EXPORT_DIALOG_TITLE", S(u8"Export the fault journal")},
        {"TEXT_SUPERVISION_JOURNAL_CLOSE", S(u8"Close")},
        {"TEXT_SUPERVISION_JOURNAL_EMPTY", S(u8"No entries")},
        {"TEXT_SUPERVISION_JOURNAL_EXPORTED", S(u8"The fault journal was saved as %1.")},
        {"FILEFILTER_CSVFILE", S(u8"CSV files (*.csv)")},
        {"CSV_FILE_EXTENSION", S(u8"csv")},
        {"ALIAS_SUPERVISIONSCREENSTATE", S(u8"SupervisionScreenState")},
};

// A copy shares the constant's data, so it shows whether that data is literal.
void expectStaticText(const AppConstants& constants, const char* name, QString text)
{
    // Reads the property by its name at run time and compares it with the class constant, so a
    // text changed on one side only is caught. An unknown name would give an invalid variant,
    // whose toString() is empty.
    EXPECT_EQ(constants.property(name).toString(), text) << name;
    // Qt marks the data behind a string literal as static and does not count references to it,
    // while text built at run time lives on the heap with a normal count. A constant made with
    // fromUtf8, for instance, would have the right characters but fail here. The parameter is a
    // plain, non-const QString because data_ptr() is not a const member; calling it does not
    // detach the shared data.
    EXPECT_TRUE(text.data_ptr()->ref.isStatic()) << name;
}

} // namespace

// Walks the meta-object and the table in parallel. The checks that a later step relies on are
// ASSERTs and end the test, while the checks on a single property are EXPECTs, so one run can
// report several wrong values.
TEST(AppConstants, PropertiesAreTheTabledConstantsInOrder)
{
    // The static meta-object describes the class without an instance; an object is needed only
    // further down, to read the values.
    const QMetaObject& meta = AppConstants::staticMetaObject;
    // The class name is expected with its namespaces, which is how moc records it.
    EXPECT_STREQ(meta.className(), "pelko::client::AppConstants");
    // methodCount() includes inherited methods and methodOffset() is the index of the first one of
    // this class. Equal numbers therefore mean that the class adds none, even though QObject
    // brings its own.
    EXPECT_EQ(meta.methodCount(), meta.methodOffset()); // no signals, slots or invokables
    // Subtracting the offset leaves only the properties this class declares, since propertyCount()
    // also counts inherited ones such as objectName. The cast turns the int difference into the
    // unsigned type of std::size. The test must stop on a mismatch, or the loop would ask for
    // properties past the end or leave some unchecked.
    ASSERT_EQ(static_cast<size_t>(meta.propertyCount() - meta.propertyOffset()), std::size(expectedConstants));

    AppConstants constants;
    for (size_t i = 0; i < std::size(expectedConstants); ++i) {
        const Expected& expected = expectedConstants[i];
        // Table index and property index differ by the inherited properties. With one inherited
        // property, objectName, the offset is 1, so row 0 is compared with property 1.
        const QMetaProperty property = meta.property(meta.propertyOffset() + static_cast<int>(i));
        // Stops at the first wrong name because one missing or added constant shifts everything
        // after it. If a property were inserted at position 5, rows 5 onward would all be compared
        // with the wrong partner, and only the first message would be of use. STREQ compares the
        // characters; the two pointers are never equal in a useful way.
        ASSERT_STREQ(property.name(), expected.name) << i;
        // The type needs its own check because comparing variants may convert between number
        // types: an int 20 and a double 20.0 count as equal, so the value check below would not
        // notice the difference.
        EXPECT_EQ(property.userType(), expected.value.userType()) << expected.name;
        // Goes through the property's read accessor on a real object, the same route that
        // property() and QML use.
        EXPECT_EQ(property.read(&constants), expected.value) << expected.name;
        // CONSTANT matters to QML: a binding that reads a property with neither CONSTANT nor a
        // notify signal makes the engine warn that it cannot follow changes. Designable,
        // scriptable and stored are the defaults of Q_PROPERTY, so these three fail only if a
        // declaration switches one of them off.
        EXPECT_TRUE(property.isReadable() && property.isConstant() && property.isDesignable()
                    && property.isScriptable() && property.isStored())
            << expected.name;
        // The other half of being constant: no setter, no change signal and no reset function.
        // Each would suggest to a reader or a binding that the value can change while the program
        // runs.
        EXPECT_FALSE(property.isWritable() || property.hasNotifySignal() || property.isResettable()) << expected.name;
    }
}

// Compares the class constants with the properties rather than with the table. Since the test
// above has already matched the properties to the table, a constant that passes both tests has the
// tabled value in C++ as well.
TEST(AppConstants, ClassConstantsAreThePropertiesAndTextsAreStaticData)
{
    AppConstants constants;
// #name gives the property's name as text and AppConstants::name the class constant, so both
// lookups come from one list entry and cannot drift apart. The value argument is left unused;
// using it would compare the list with itself.
#define PELKO_TEST_STRING(name, value) expectStaticText(constants, #name, AppConstants::name);
// The variant is built from the class constant, so its type follows the constant's own type. This
// line checks the value; the property's exact type is covered by the table test.
#define PELKO_TEST_NUMBER(name, value) EXPECT_EQ(constants.property(#name), QVariant(AppConstants::name)) << #name;
    // The list macro takes one macro for each kind of entry. Texts get the check for static data,
    // while the other two kinds share the number check, because the QVariant constructor picks the
    // right overload by itself.
    PELKO_APP_CONSTANTS(PELKO_TEST_STRING, PELKO_TEST_NUMBER, PELKO_TEST_NUMBER)
}

// Two checks are needed here, because QUuid::fromString() returns the null id for text it cannot
// parse as well as for the real null id.
TEST(AppConstants, EmptyGuidParsesToTheNullUuid)
{
    // On its own this would also pass for a text such as "abc", which fails to parse and gives the
    // null id too.
    EXPECT_TRUE(QUuid::fromString(AppConstants::EMPTY_GUID).isNull());
    // The round trip settles it: toString() writes the null id in its full form with braces and
    // hyphens, so only a constant spelled exactly that way is equal. Code may therefore compare id
    // texts with EMPTY_GUID directly.
    EXPECT_EQ(QUuid::fromString(AppConstants::EMPTY_GUID).toString(), AppConstants::EMPTY_GUID);
}

// The ids are fixed values whose position in the list is the slot's position in the rack. There
// are eight, the same number as RACK_SIZE in the table above, so a change to one needs a look at
// the other.
TEST(AppConstants, RackSlotIdsInRackOrder)
{
    // Parsed into ids before comparing, so upper or lower case in the hexadecimal digits makes no
    // difference.
    const QList<QUuid> expected = {
        QUuid("{898ADE45-39F8-4B7F-B29A-8FB875CF96BD}"), QUuid("{A510B969-D5B3-46F6-B198-29FF73505A5D}"),
        QUuid("{3CFD2DEE-8063-406B-BE7C-4E4EB6F7D045}"), QUuid("{3C6AF260-0A07-4BD3-9BC1-D15BDE98D192}"),
        QUuid("{3488BFDC-DD8E-4C69-A8D0-0627AAE9C894}"), QUuid("{1F60747B-E525-46FD-809D-4C6FEE56A0F5}"),
        QUuid("{222161FF-8D3F-44A6-B030-0EB4D8C0B0C9}"), QUuid("{AB154B8C-C41E-4D13-9BB6-4457E4A70930}"),
    };
    // List equality covers length and order, so two exchanged slots fail just like a changed id.
    EXPECT_EQ(AppConstants::RACK_SLOT_IDS, expected);
}

// The table test sees only the C++ side. This one shows what a script gets after the engine has
// converted the values, including what happens with a name that does not exist and with an attempt
// to write.
TEST(AppConstants, QmlReadsThemAsPropertiesOfApp)
{
    // A QCoreApplication has to exist before a QQmlEngine is created; this test does not create
    // one itself.
    QQmlEngine engine;
    AppConstants constants;
    // The context stores a pointer and does not take ownership, so the object stays a local
    // variable and has to outlive the evaluations below. Setting it on the root context makes APP
    // visible to each expression created there.
    engine.rootContext()->setContextProperty("APP", &constants);
    struct Case {
        const char* script;
        // What the comparison in the script should give, not the value of the constant.
        bool expected;
    };
    const Case cases[] = {
        {"APP.KEY_ZOOM_AUTO === \"0.0\"", true},
        {"APP.KEY_ZOOM_DEFAULT === 1", true},
        {"APP.KEY_AMPLIFIER_MODE_NORMAL === undefined", true},
        {"APP.KEY_AMLIFIER_MODE_NORMAL === \"NORMAL\"", true},
        {"APP.TEXT_APPBAR_FILE_VERSION === \"Version: \"", true},
        {"APP.RACK_SIZE === 8 && APP.RACK_SECTION_SIZE === 4", true},
        {"APP.TEXT_SUPERVISION_IMP === \"Impedance\\n\\u03A9\"", true},
    };
    for (const Case& c : cases) {
        // With no scope object, names are looked up in the root context alone, which is where APP
        // was set.
        QQmlExpression expression(engine.rootContext(), nullptr, QString::fromUtf8(c.script));
        // A strict comparison yields a boolean, so the result can be compared with a bool variant
        // below.
        const QVariant result = expression.evaluate();
        // Checked apart from the result because a script that throws returns an invalid variant.
        // The error flag then tells a broken script from a comparison that came out different.
        EXPECT_FALSE(expression.hasError()) << c.script;
        // The script text is the label, since the loop reports each case from the same line.
        EXPECT_EQ(result, QVariant(c.expected)) << c.script;
    }
    // A constant cannot be assigned from QML.
    QQmlExpression write(engine.rootContext(), nullptr, "APP.RACK_SIZE = 3; APP.RACK_SIZE");
    // The return value is ignored on purpose. The assignment throws, so the second statement of
    // the script, which would read RACK_SIZE back, is not reached.
    write.evaluate();
    // An assignment to a read-only property raises a script error and is not silently dropped, so
    // such a mistake in QML becomes visible.
    EXPECT_TRUE(write.hasError());
    // Read from C++ and not through the engine, to show that the object itself still holds 8 and
    // not the 3 from the script.
    EXPECT_EQ(constants.property("RACK_SIZE"), QVariant(8));
}
