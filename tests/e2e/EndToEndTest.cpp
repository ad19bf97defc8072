// The whole product as a person uses it: vesk on its own X display, a simulated amplifier on a
// USB serial port the product finds by itself, real clicks, drags and keys, and every step
// checked through the automation bridge, in pixels and at the simulator.

#include "E2eHarness.h"
#include "LogFiles.h"

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/TBXFrames.h>

#include <Poco/Exception.h>
#include <Poco/Zip/ZipArchive.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <thread>

#include <sys/wait.h>

namespace fs = boost::filesystem;
using namespace vesk::e2e;
using quibel::devices::pelko::DEVICE_PRESET;
using quibel::devices::pelko::DEVICE_SETTING;
using quibel::devices::tbx::sim::PtyAmplifierSimulator;

namespace {

const std::string kSerial = "E2E00042";
const std::string kDevice = "Helvanor TA-120";

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Pixels of the rectangle (window coordinates) that differ between two grabs.
int differingPixels(const std::string& a, const std::string& b, const Rect& r)
{
    const QImage first(QString::fromStdString(a));
    const QImage second(QString::fromStdString(b));
    if (first.isNull() || second.isNull() || first.size() != second.size())
        return -1;
    int count = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h) && y < first.height(); ++y) {
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w) && x < first.width(); ++x)
            count += first.pixel(x, y) != second.pixel(x, y) ? 1 : 0;
    }
    return count;
}

bool isGreen(const std::string& name)
{
    const QColor c(QString::fromStdString(name));
    return c.isValid() && c.hue() >= 75 && c.hue() <= 160 && c.saturation() > 80;
}

// The name the amplifier keeps in its device setting.
std::string deviceName(const PtyAmplifierSimulator& simulator)
{
    const auto bytes = simulator.parameter(6, 0);
    if (!bytes || bytes->size() < sizeof(DEVICE_SETTING))
        return {};
    DEVICE_SETTING setting;
    std::memcpy(&setting, bytes->data(), sizeof setting);
    return std::string(setting.name.text, strnlen(setting.name.text, sizeof setting.name.text));
}

// The frames the amplifier got that no discovery probe sent. The discovery probes the link on
// its own timer and reads the serial number, revision, device setting and hardware id and
// revision (objects 28, 1, 6, 53, 52), so such reads may fall into any window.
std::size_t framesBesideProbes(const PtyAmplifierSimulator& simulator)
{
    std::size_t count = 0;
    for (const auto& frame : simulator.receivedFrames()) {
        bool probe = false;
        if (frame.size() == quibel::devices::tbx::TBX_PARAMETER_REQUEST_SIZE && frame[4] == 0x01) {
            const std::uint32_t id = (std::uint32_t(frame[12]) << 24) | (std::uint32_t(frame[13]) << 16)
                                     | (std::uint32_t(frame[14]) << 8) | frame[15];
            // The discovery's reads, and the fingerprint and preset reads before going online.
            probe = id == 28 || id == 1 || id == 6 || id == 53 || id == 52 || id == 15 || id == 7;
        }
        count += probe ? 0 : 1;
    }
    return count;
}

// A speaker PEQ band's gain in the amplifier's audible preset.
float speakerEqGain(const PtyAmplifierSimulator& simulator, int channel, int band)
{
    const auto bytes = simulator.parameter(7, 0);
    if (!bytes || bytes->size() < sizeof(DEVICE_PRESET))
        return NAN;
    auto preset = std::make_unique<DEVICE_PRESET>();
    std::memcpy(preset.get(), bytes->data(), sizeof(DEVICE_PRESET));
    return preset->channel[channel].speaker.eq[band].gain;
}

// A real zip archive on disk with that entry.
bool zipHolds(const fs::path& file, const std::string& entry)
{
    std::ifstream in(file.string(), std::ios::binary);
    if (!in)
        return false;
    try {
        const Poco::Zip::ZipArchive archive(in);
        // The project's files lie in its container's folder.
        for (auto it = archive.fileInfoBegin(); it != archive.fileInfoEnd(); ++it) {
            if (it->first == entry || endsWith(it->first, "/" + entry))
                return true;
        }
    } catch (const Poco::Exception&) {
    }
    return false;
}

// The simulator keeps a single value apart from the preset record that holds it, where an
// amplifier's record follows the write; the driver reads the record back when its fingerprint
// differs, so the record is made to hold the channel's mute as the amplifier's would.
void muteInPreset(PtyAmplifierSimulator& simulator, int channel)
{
    const auto mute = simulator.parameter(0x3008F + 0x1000 * static_cast<std::uint32_t>(channel), 0);
    const auto bytes = simulator.parameter(7, 0);
    if (!mute || mute->empty() || !bytes || bytes->size() < sizeof(DEVICE_PRESET))
        return;
    auto preset = std::make_unique<DEVICE_PRESET>();
    std::memcpy(preset.get(), bytes->data(), sizeof(DEVICE_PRESET));
    auto& flags = preset->channel[channel].flags;
    flags = (*mute)[0] != 0 ? (flags | 1u) : (flags & ~1u);
    simulator.setRecord(7, 0, *preset);
}

// The key of the shown operate strip with that label, or empty.
std::string shownStrip(Bridge& ui, const Json& label)
{
    std::string key;
    pollUntil(
        [&] {
            for (int i = 0; i < 8 && key.empty(); ++i) {
                const std::string k = "controlGroup_" + std::to_string(i);
                if (ui.read({{"screen", "operate"}, {"path", k}}, "label") == label)
                    key = k;
            }
            return !key.empty();
        },
        5s);
    return key;
}

// The lines holding text of the log files below folder.
std::string logLinesWith(const fs::path& folder, const std::string& text)
{
    return vesk::testing::logLinesWhere(folder, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// What every run shares: one X server and the amplifier on its port.
class Stage : public ::testing::Environment {
public:
    void SetUp() override
    {
        root = fs::temp_directory_path() / fs::unique_path("vesk-e2e-%%%%%%");
        fs::create_directories(root);
        artefacts = VESK_E2E_ARTEFACTS;
        fs::create_directories(artefacts);
        if (std::string(VESK_XDOTOOL).empty() || std::string(VESK_XVFB).empty()) {
            problem = "xdotool or Xvfb is missing (scripts/install-deps.sh installs them)";
            return;
        }
        bed = std::make_unique<AmplifierBed>(kSerial, kDevice);
        if (!bed->problem().empty()) {
            problem = bed->problem();
            return;
        }
        quibel::devices::tbx::sim::loadFactoryPresets(bed->simulator());
        x = std::make_unique<XServer>(VESK_XVFB, root);
        if (!x->ok())
            problem = "Xvfb did not start";
    }
    void TearDown() override
    {
        x.reset();
        bed.reset();
        fs::remove_all(root);
    }

    fs::path root;
    fs::path artefacts;
    std::string problem;
    std::unique_ptr<AmplifierBed> bed;
    std::unique_ptr<XServer> x;
};

Stage* g_stage = nullptr;

// One vesk with its own home, data and runtime folders and its bridge.
class Vesk {
public:
    Vesk(const std::string& name, const std::vector<std::string>& args = {})
        : home(g_stage->root / name)
    {
        for (const char* sub : {"data", "config", "cache", "runtime", "Desktop"})
            fs::create_directories(home / sub);
        fs::permissions(home / "runtime", fs::owner_all);
        socket = (home / "runtime" / "automation.sock").string();
        std::vector<std::string> argv{VESK_EXECUTABLE};
        argv.insert(argv.end(), args.begin(), args.end());
        process = std::make_unique<Process>(
            argv,
            environmentWith({"QT_QUICK_BACKEND", "QML2_IMPORT_PATH", "QT_QPA_PLATFORM"},
                            {"DISPLAY=" + g_stage->x->display(), "HOME=" + home.string(),
                             "XDG_DATA_HOME=" + (home / "data").string(),
                             "XDG_CONFIG_HOME=" + (home / "config").string(),
                             "XDG_CACHE_HOME=" + (home / "cache").string(),
                             "XDG_RUNTIME_DIR=" + (home / "runtime").string(), "QT_QPA_PLATFORM=xcb",
                             "VESK_AUTOMATION_SOCKET=" + socket}),
            home / "output.txt");
        bridge = std::make_unique<Bridge>(socket);
    }

    fs::path home;
    std::string socket;
    std::unique_ptr<Process> process;
    std::unique_ptr<Bridge> bridge;
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_stage->problem.empty())
            GTEST_SKIP() << g_stage->problem;
        input = std::make_unique<Input>(VESK_XDOTOOL, g_stage->x->display());
    }

    // Keeps a grab of the main window (or of the window whose title holds window). With
    // VESK_GUIDE_PICTURES naming a folder (scripts/guide-pictures.sh), the grabs the quick start
    // guide shows are copied there under the names the guide gives them.
    Json shot(const std::string& name, const Json& points = Json::array(), const std::string& window = {})
    {
        const std::string file = (g_stage->artefacts / (name + ".png")).string();
        const Json answer = vesk->bridge->grab(file, points, window);
        EXPECT_TRUE(answer.value("ok", false)) << name << ": " << answer.dump();
        static const std::map<std::string, std::string> guide = {
            {"01-main-window", "main-window"},  {"02-rack", "rack"},
            {"03-amplifier", "amplifier"},      {"04-configuration-group", "configuration"},
            {"06-control-group", "controls"},   {"07-go-online-dialog", "go-online"},
            {"08-operate", "operation"},
            {"09-supervision", "supervision"},  {"10-file-dialog", "save-as"},
        };
        const char* pictures = std::getenv("VESK_GUIDE_PICTURES");
        if (pictures && *pictures && answer.value("ok", false) && guide.count(name)) {
            boost::system::error_code error;
            fs::copy_file(file, fs::path(pictures) / (guide.at(name) + ".png"), fs::copy_option::overwrite_if_exists, error);
            EXPECT_FALSE(error) << "cannot copy " << file << " to " << pictures << ": " << error.message();
        }
        return answer;
    }

    // The main window's screen, from the loader that holds it.
    bool waitScreen(const std::string& screen, std::chrono::milliseconds timeout = 5000ms)
    {
        return vesk->bridge->waitShown({{"screen", screen}}, timeout);
    }

    // The item's place, name and type stay the same over a few polls.
    bool steady(const Json& selector)
    {
        Json last;
        int same = 0;
        return pollUntil(
            [&] {
                const Rect r = vesk->bridge->rect(selector);
                const Json now = {r.x, r.y, r.w, r.h, vesk->bridge->read(selector, "deviceName"),
                                  vesk->bridge->read(selector, "amplifierTypeId")};
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 3;
            },
            5s, 100ms);
    }

    void clickItem(const Json& selector)
    {
        const Rect r = vesk->bridge->rect(selector);
        input->click(r);
    }

    // A dialog whose rows came with an answer is laid out again on the next frame: its buttons
    // move once more after they were enabled. The click waits until the item stands still.
    void clickSettled(const Json& selector)
    {
        Rect last = vesk->bridge->rect(selector);
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(100ms);
            const Rect now = vesk->bridge->rect(selector);
            if (now.x == last.x && now.y == last.y && now.w == last.w && now.h == last.h)
                break;
            last = now;
        }
        input->click(last);
    }

    // Opens the file menu, waits for it to slide in, and clicks the entry. A click that enters a
    // window was seen to open nothing on a loaded X server: it is made again a little aside (a
    // move to where the pointer already is would never end).
    void fileMenu(const Json& entry)
    {
        const Rect button = vesk->bridge->rect({{"path", "appBar/file"}});
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            input->click(button.cx() + 4 * attempt, button.cy());
            opened = vesk->bridge->waitValue({{"path", "fileMenu"}}, "opened", true, 3s);
        }
        ASSERT_TRUE(opened) << "the file menu stays shut";
        clickItem(entry);
    }

    // Out of the way, so no hover colour stays on what is sampled next.
    void parkPointer() { input->click(1590, 990); }

    std::unique_ptr<Input> input;
    std::unique_ptr<Vesk> vesk;
};

} // namespace

TEST_F(EndToEnd, EmptyProjectToSavedAndReloadedRack)
{
    auto& simulator = g_stage->bed->simulator();
    const fs::path project = g_stage->root / "first" / "Desktop" / "stage.vesk";

    // 1. Start: the splash, then the main window, seen as the X server sees them; File, New.
    vesk = std::make_unique<Vesk>("first");
    Bridge& ui = *vesk->bridge;
    bool splash = false, main = false;
    pollUntil(
        [&] {
            for (const XWindow& w : shownWindows(VESK_XDOTOOL, g_stage->x->display())) {
                splash = splash || (w.width == 640 && w.height == 360);
                main = main || (endsWith(w.name, "Helvanor VESK") && w.width == 1024 && w.height == 688);
            }
            return main;
        },
        30s, 10ms);
    EXPECT_TRUE(splash) << "no 640 x 360 splash window was mapped";
    ASSERT_TRUE(main) << "no 1024 x 688 main window: " << vesk->process->output();
    EXPECT_TRUE(pollUntil(
        [&] {
            const auto shown = shownWindows(VESK_XDOTOOL, g_stage->x->display());
            return std::none_of(shown.begin(), shown.end(), [](const XWindow& w) { return w.width == 640 && w.height == 360; });
        },
        10s))
        << "the splash stays";
    ASSERT_TRUE(ui.connect(10s)) << "no automation bridge: " << vesk->process->output();
    ASSERT_TRUE(waitScreen("rack", 10s));
    fileMenu({{"path", "fileMenu/newProject"}});
    ASSERT_TRUE(ui.waitGone({{"path", "fileMenu/newProject"}}, 3s));
    ASSERT_TRUE(waitScreen("rack"));
    EXPECT_EQ(ui.read({{"path", "amplifier_1"}}, "test_isEmptySlot"), 1);
    parkPointer();
    shot("01-main-window");

    // 2. Rack: the product finds the amplifier by itself; a real drag puts it in slot 1.
    const Json found{{"screen", "rack"}, {"path", "discovered_amplifiers"}, {"type", "AmplifierItem"}};
    ASSERT_TRUE(ui.waitShown(found, 20s)) << "the simulated amplifier was never discovered";
    const Json slot1{{"screen", "rack"}, {"path", "amplifier_1"}};
    // The drag starts once the found item has its name, type and place; on a loaded X server a
    // drag made as the item appears was seen to reach no drop area (no drop was ever sent), so a
    // second drag tells that apart from a drop the product refuses.
    const auto dragFoundIntoSlot = [&] {
        EXPECT_TRUE(steady(found)) << "the found amplifier keeps changing";
        input->drag(ui.rect(found), ui.rect(slot1));
        return ui.waitValue(slot1, "test_isDeviceInSlot", 1, 5s);
    };
    if (!dragFoundIntoSlot()) {
        std::cout << "the first drag into slot 1 did not arrive; dragging again" << std::endl;
        ASSERT_TRUE(dragFoundIntoSlot());
    }
    parkPointer();
    const Rect tile = ui.rect({{"screen", "rack"}, {"path", "amplifier_1"}});
    const Json gray05 = ui.read({{"context", "theme"}}, "gray05");
    // A point of the face clear of texts and icons, in window coordinates (the window is at 0, 0).
    EXPECT_TRUE(pollUntil(
        [&] { return shot("02-rack", Json::array({{tile.x + tile.w * 0.4, tile.y + 4}}))["colours"][0] == gray05; }, 3s))
        << "the tile face is not " << gray05;

    // 3. Amplifier screen: the device's own serial number; its name typed in.
    clickItem({{"path", "appBar/amplifier"}});
    ASSERT_TRUE(waitScreen("amplifier"));
    clickItem({{"screen", "amplifier"}, {"path", "amplifier_1"}});
    ASSERT_TRUE(ui.waitValue({{"screen", "amplifier"}}, "test_screenReady", true, 5s));
    EXPECT_EQ(ui.read({{"screen", "amplifier"}}, "test_serialnumber"), kSerial);
    clickItem({{"screen", "amplifier"}, {"path", "name_edit"}});
    input->replaceText("Stage L");
    input->key("Return");
    EXPECT_TRUE(ui.waitValue({{"screen", "amplifier"}, {"path", "amplifier_1/name"}}, "text", "Stage L", 5s));
    parkPointer();
    shot("03-amplifier");

    // 4. Configuration group: a new group holding channel A of slot 1, named, and its PEQ.
    clickItem({{"path", "appBar/configuration"}});
    ASSERT_TRUE(waitScreen("configgroup"));
    const Json labelEdit{{"screen", "configgroup"}, {"path", "label_edit"}};
    const Json oldLabel = ui.read(labelEdit, "text");
    clickItem({{"screen", "configgroup"}, {"path", "addTab"}});
    ASSERT_TRUE(pollUntil([&] { const Json l = ui.read(labelEdit, "text"); return l.is_string() && l != oldLabel; }, 5s))
        << "no new configuration group";
    const Json channelA{{"screen", "configgroup"}, {"with", {{"test_channel_a_button_index", "1"}}}};
    clickItem(channelA);
    EXPECT_TRUE(ui.waitValue(channelA, "selected", true, 5s));
    clickItem(labelEdit);
    input->replaceText("Mains");
    input->key("Return");
    EXPECT_TRUE(ui.waitShown({{"screen", "configgroup"}, {"label", "Mains"}, {"type", "QbTabButton"}}, 5s));
    parkPointer();
    shot("04-configuration-group");

    clickItem({{"screen", "configgroup"}, {"path", "CONFIGGROUP_peq"}});
    ASSERT_TRUE(waitScreen("configgrouppeq"));
    clickItem({{"screen", "configgrouppeq"}, {"path", "peq_eqselection_1"}});
    const Json gainEdit{{"screen", "configgrouppeq"}, {"path", "peq_eq_gain_edit"}};
    ASSERT_TRUE(ui.waitShown(gainEdit, 5s));
    parkPointer();
    const Rect plot = ui.rect({{"screen", "configgrouppeq"}, {"objectName", "bodeplot"}});
    const std::string before = (g_stage->artefacts / "05-configuration-group-peq-before.png").string();
    shot("05-configuration-group-peq-before");
    const Json gainBefore = ui.read(gainEdit, "text");
    clickItem(gainEdit);
    input->replaceText("6");
    input->key("Return");
    parkPointer();
    EXPECT_TRUE(pollUntil(
        [&] {
            shot("05-configuration-group-peq");
            return differingPixels(before, (g_stage->artefacts / "05-configuration-group-peq.png").string(), plot) > 200;
        },
        5s))
        << "the plot did not change with the gain";
    // The file menu names the change, takes it back and applies it again (the gain field keeps
    // the keys' focus here: in a text field they undo the typing).
    const Json gainAfter = ui.read(gainEdit, "text");
    const auto historyStep = [&](const std::string& entry, const std::string& label, const Json& gain) {
        clickItem({{"path", "appBar/file"}});
        ASSERT_TRUE(ui.waitValue({{"path", "fileMenu"}}, "opened", true, 3s));
        // The label names the kind of change, then what it changed.
        EXPECT_TRUE(pollUntil(
            [&] {
                const Json shown = ui.read({{"path", "fileMenu/" + entry}}, "label");
                return shown.is_string() && shown.get<std::string>().rfind(label, 0) == 0;
            },
            5s))
            << ui.read({{"path", "fileMenu/" + entry}}, "label");
        clickItem({{"path", "fileMenu/" + entry}});
        EXPECT_TRUE(ui.waitGone({{"path", "fileMenu/newProject"}}, 3s));
        EXPECT_TRUE(ui.waitValue(gainEdit, "text", gain, 5s)) << entry << " left the gain " << ui.read(gainEdit, "text");
    };
    historyStep("undo", "Undo: EQ band ", gainBefore);
    historyStep("redo", "Redo: EQ band ", gainAfter);

    // 5. Control group: a new group with channel A of slot 1 and the second colour.
    clickItem({{"path", "appBar/controls"}});
    ASSERT_TRUE(waitScreen("controlgroup"));
    const Json groupLabel{{"screen", "controlgroup"}, {"path", "label_edit"}};
    const Json oldGroup = ui.read(groupLabel, "text");
    clickItem({{"screen", "controlgroup"}, {"path", "addTab"}});
    Json controlGroup;
    // The new tab's label shows once the group has arrived; until then the field may be empty.
    ASSERT_TRUE(pollUntil(
        [&] {
            controlGroup = ui.read(groupLabel, "text");
            return controlGroup.is_string() && !controlGroup.get<std::string>().empty() && controlGroup != oldGroup;
        },
        5s))
        << "no new control group";
    const Json controlA{{"screen", "controlgroup"}, {"with", {{"test_channel_a_button_index", "1"}}}};
    clickItem(controlA);
    EXPECT_TRUE(ui.waitValue(controlA, "selected", true, 5s));
    const Json swatch{{"screen", "controlgroup"}, {"path", "color_edit"}, {"objectName", "swatch"}, {"index", 2}};
    clickItem(swatch);
    const Json accent = ui.read({{"context", "theme"}}, "accentColor1");
    EXPECT_TRUE(ui.waitValue(swatch, "border.color", accent, 5s));
    const Json swatchColour = ui.read(swatch, "color");
    parkPointer();
    shot("06-control-group");

    // 6. Online: the amplifier is read first; a Cancel sends nothing more; writing makes the button
    // green and the project reaches the amplifier.
    const Json online{{"path", "appBar/online"}};
    clickItem(online);
    ASSERT_TRUE(ui.waitValue({{"path", "goOnlineDialog/write"}}, "enabled", true, 10s));
    simulator.clearLog();
    clickSettled({{"path", "goOnlineDialog/cancel"}});
    ASSERT_TRUE(ui.waitGone({{"path", "goOnlineDialog"}}, 3s));
    // Going online would write the project at once; a second is plenty to see it start.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(framesBesideProbes(simulator), 0u) << "a Cancel sent frames";
    EXPECT_EQ(ui.read(online, "online"), false);

    clickItem(online);
    ASSERT_TRUE(ui.waitValue({{"path", "goOnlineDialog/write"}}, "enabled", true, 10s));
    parkPointer();
    ASSERT_TRUE(ui.waitShown({{"path", "goOnlineDialog/write"}}, 3s)) << "the question went with the pointer";
    shot("07-go-online-dialog");
    clickSettled({{"path", "goOnlineDialog/write"}});
    ASSERT_TRUE(ui.waitValue(online, "online", true, 10s));
    parkPointer();
    const Rect button = ui.rect(online);
    EXPECT_TRUE(pollUntil(
        [&] {
            const Json c = shot("07-online", Json::array({{button.x + 4, button.y + 4}}))["colours"][0];
            return c.is_string() && isGreen(c.get<std::string>());
        },
        3s))
        << "the online button is not green";
    EXPECT_TRUE(pollUntil([&] { return deviceName(simulator) == "Stage L"; }, 10s))
        << "the amplifier holds the name \"" << deviceName(simulator) << "\"";
    EXPECT_TRUE(pollUntil([&] { return speakerEqGain(simulator, 0, 0) == 6.0f; }, 10s))
        << "the amplifier's first speaker PEQ band has the gain " << speakerEqGain(simulator, 0, 0);

    // 7. Operate: the group's strip and its mute, which reaches the amplifier; supervision live.
    clickItem({{"path", "appBar/operate"}});
    ASSERT_TRUE(waitScreen("operate"));
    const std::string stripKey = shownStrip(ui, controlGroup);
    ASSERT_FALSE(stripKey.empty()) << "no strip shows " << controlGroup;
    const Json strip{{"screen", "operate"}, {"path", stripKey}};
    EXPECT_EQ(ui.read(strip, "highlightColor"), swatchColour);
    const Json mute{{"screen", "operate"}, {"path", stripKey + "/mute"}};
    const auto muteA = simulator.parameter(0x3008F, 0);
    const auto muteB = simulator.parameter(0x3108F, 0);
    clickItem(mute);
    EXPECT_TRUE(ui.waitValue(mute, "selected", true, 5s));
    EXPECT_TRUE(pollUntil([&] { return simulator.parameter(0x3008F, 0) != muteA; }, 5s))
        << "the amplifier got no mute for channel A";
    EXPECT_EQ(simulator.parameter(0x3108F, 0), muteB) << "channel B was muted";
    muteInPreset(simulator, 0);
    parkPointer();
    shot("08-operate");

    clickItem({{"path", "appBar/supervision"}});
    ASSERT_TRUE(waitScreen("supervision"));
    EXPECT_TRUE(ui.waitGone({{"screen", "supervision"}, {"path", "supervisionAmplifier_0/channelA/offlineStandbyOverlay"}}, 5s));
    const Json lampA{{"screen", "supervision"}, {"path", "supervisionAmplifier_0/channelA/mute"}};
    EXPECT_TRUE(ui.waitValue(lampA, "test_active", "true", 5s));
    // It stays lit past the read-back of the amplifier's state.
    EXPECT_FALSE(pollUntil([&] { return ui.read(lampA, "test_active") != "true"; }, 2500ms)) << "the mute lamp went out";
    parkPointer();
    shot("09-supervision");

    // 8. Offline at once; a dirty close asks and Cancel keeps vesk; Save As through the dialog.
    clickItem(online);
    EXPECT_TRUE(ui.waitValue(online, "online", false, 2s));
    fileMenu({{"path", "fileMenu/exit"}});
    ASSERT_TRUE(ui.waitShown({{"path", "confirmDialog/cancel"}}, 3s));
    EXPECT_TRUE(ui.find({{"path", "confirmDialog"}, {"label", "Do you want to save changes to \"Untitled\"?"}})
                    .value("found", false));
    clickItem({{"path", "confirmDialog/cancel"}});
    ASSERT_TRUE(ui.waitGone({{"path", "confirmDialog"}}, 3s));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(vesk->process->running());

    // The unsaved changes mark the title.
    EXPECT_TRUE(ui.waitValue({{"path", "mainWindow"}}, "title", "Untitled* - Helvanor VESK", 5s));
    fileMenu({{"path", "fileMenu/saveAsProject"}});
    const std::string dialogTitle = "Save project as";
    // The blocker: a modal popup of the app bar that stays open while the dialog is up. No "type"
    // step: the step after it looks below the popups it names, not at them.
    EXPECT_TRUE(ui.waitShown({{"path", "appBar"}, {"with", {{"modal", true}, {"opened", true}}}}, 3s))
        << "no blocker over the main window";
    // Qt's own dialog with its file-name field, on the Desktop folder: a bare name is enough.
    const Json nameField{{"window", dialogTitle}, {"objectName", "fileNameEdit"}};
    ASSERT_TRUE(ui.waitShown(nameField, 5s)) << "no file dialog with a name field";
    const Json folder = ui.read({{"with", {{"test_key", "saveProjectFileDialog"}}}, {"hidden", true}}, "folder");
    EXPECT_EQ(folder, "file://" + project.parent_path().string());
    shot("10-file-dialog", Json::array(), dialogTitle);
    clickItem(nameField);
    input->replaceText("stage");
    input->key("Return");
    EXPECT_TRUE(ui.waitGone(nameField, 5s));
    const std::string title = "stage - Helvanor VESK";
    EXPECT_TRUE(ui.waitValue({{"path", "mainWindow"}}, "title", title, 10s));
    EXPECT_TRUE(pollUntil([&] { return zipHolds(project, "entities.json"); }, 5s)) << project;

    // The saved project heads the recent projects of the file menu; Load lists it under the
    // project filter; Cancel leaves the project as it is.
    clickItem({{"path", "appBar/file"}});
    ASSERT_TRUE(ui.waitValue({{"path", "fileMenu"}}, "opened", true, 3s));
    EXPECT_TRUE(ui.waitValue({{"path", "fileMenu/recent_0"}}, "label", "stage", 3s));
    clickItem({{"path", "fileMenu/loadProject"}});
    const std::string loadTitle = "Please choose project file";
    const Json listing{{"window", loadTitle}, {"objectName", "treeView"}};
    Json rows;
    EXPECT_TRUE(pollUntil(
        [&] {
            rows = ui.find(listing).value("rows", Json::array());
            return std::find(rows.begin(), rows.end(), Json("stage.vesk")) != rows.end();
        },
        10s))
        << "the load dialog lists " << rows.dump();
    shot("10-load-dialog", Json::array(), loadTitle);
    clickItem({{"window", loadTitle}, {"objectName", "fileNameEdit"}});
    input->key("Escape");
    EXPECT_TRUE(ui.waitGone(listing, 5s));

    // 9. Exit on the clean project.
    fileMenu({{"path", "fileMenu/exit"}});
    const int status = vesk->process->wait(20s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(endsWith(vesk->process->output(), "Exit with RESULTCODE 0\n")) << vesk->process->output();
    // Every removal of the session came with the server's fixed bytes, none of them a payload.
    const std::string unverified = "does not verify";
    EXPECT_EQ(logLinesWith(vesk->home / "data", unverified), "");
    EXPECT_EQ(vesk->process->output().find(unverified), std::string::npos) << vesk->process->output();

    // 10. The saved project again, from the command line.
    vesk = std::make_unique<Vesk>("second", std::vector<std::string>{project.string()});
    Bridge& again = *vesk->bridge;
    ASSERT_TRUE(again.connect(20s));
    EXPECT_TRUE(again.waitValue({{"path", "mainWindow"}}, "title", title, 20s));
    ASSERT_TRUE(waitScreen("rack", 10s));
    EXPECT_TRUE(again.waitValue({{"screen", "rack"}, {"path", "amplifier_1/name"}}, "text", "Stage L", 5s));
    parkPointer();
    shot("11-reloaded-rack");
    clickItem({{"path", "appBar/configuration"}});
    EXPECT_TRUE(again.waitShown({{"screen", "configgroup"}, {"label", "Mains"}, {"type", "QbTabButton"}}, 5s));
    clickItem({{"path", "appBar/controls"}});
    ASSERT_TRUE(waitScreen("controlgroup"));
    EXPECT_TRUE(again.waitShown({{"screen", "controlgroup"}, {"label", controlGroup}, {"type", "QbTabButton"}}, 5s));
    clickItem({{"path", "appBar/operate"}});
    ASSERT_TRUE(waitScreen("operate"));
    EXPECT_FALSE(shownStrip(again, controlGroup).empty()) << "no strip shows " << controlGroup;
    parkPointer();
    shot("12-reloaded-operate");
    vesk->process->signal(SIGTERM);
    const int end = vesk->process->wait(20s);
    EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0) << end;
}

std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Save As on a new project never writes over another show unasked: the name field starts empty,
// a bare name that is an existing show's asks first, and a name with a dot of its own is still
// saved as a project file that Load lists.
TEST_F(EndToEnd, SaveAsAsksBeforeReplacingAnotherShow)
{
    const fs::path desktop = g_stage->root / "save-as" / "Desktop";
    const fs::path scratch = desktop / "scratch.vesk";
    vesk = std::make_unique<Vesk>("save-as");
    Bridge& ui = *vesk->bridge;
    ASSERT_TRUE(ui.connect(30s)) << "no automation bridge: " << vesk->process->output();
    ASSERT_TRUE(waitScreen("rack", 20s));
    // Clicks go to the main window once the splash has gone.
    ASSERT_TRUE(pollUntil(
        [&] {
            const auto shown = shownWindows(VESK_XDOTOOL, g_stage->x->display());
            return std::any_of(shown.begin(), shown.end(), [](const XWindow& w) { return endsWith(w.name, "Helvanor VESK"); })
                   && std::none_of(shown.begin(), shown.end(), [](const XWindow& w) { return w.width == 640 && w.height == 360; });
        },
        20s));
    shot("14-save-as-start");
    const std::string dialogTitle = "Save project as";
    const Json nameField{{"window", dialogTitle}, {"objectName", "fileNameEdit"}};
    const auto saveAs = [&](const std::string& name) {
        fileMenu({{"path", "fileMenu/saveAsProject"}});
        ASSERT_TRUE(ui.waitShown(nameField, 5s)) << "no file dialog with a name field";
        clickItem(nameField);
        input->replaceText(name);
        input->key("Return");
    };

    // A first show, saved under a bare name.
    saveAs("scratch");
    ASSERT_TRUE(ui.waitGone(nameField, 5s));
    ASSERT_TRUE(ui.waitValue({{"path", "mainWindow"}}, "title", "scratch - Helvanor VESK", 10s));
    ASSERT_TRUE(pollUntil([&] { return zipHolds(scratch, "entities.json"); }, 5s)) << scratch;
    const std::string saved = fileBytes(scratch);

    // A new show: its Save As dialog, opened by its key, does not offer the last one's name.
    fileMenu({{"path", "fileMenu/newProject"}});
    ASSERT_TRUE(ui.waitValue({{"path", "mainWindow"}}, "title", "Untitled - Helvanor VESK", 10s));
    ASSERT_TRUE(waitScreen("rack", 10s));
    // The file menu still sliding shut is modal and takes the window's keys: they wait until it is gone.
    ASSERT_TRUE(pollUntil([&] { return ui.read({{"path", "fileMenu"}}, "visible") != Json(true); }, 5s));
    // The keys, on this bare X server. F11 shows the window full screen, and again as it was
    // (QWindow::FullScreen, Windowed).
    input->key("F11");
    EXPECT_TRUE(ui.waitValue({{"path", "mainWindow"}}, "visibility", 5, 5s))
        << "F11: " << ui.read({{"path", "mainWindow"}}, "visibility");
    input->key("F11");
    EXPECT_TRUE(ui.waitValue({{"path", "mainWindow"}}, "visibility", 2, 5s))
        << "F11 again: " << ui.read({{"path", "mainWindow"}}, "visibility");

    input->key("ctrl+shift+s");
    ASSERT_TRUE(ui.waitShown(nameField, 5s)) << "Ctrl+Shift+S opened no Save As dialog";
    EXPECT_EQ(ui.read(nameField, "text"), "");

    // The bare name of the first show: the dialog asks, and No leaves the show as it was.
    clickItem(nameField);
    input->replaceText("scratch");
    input->key("Return");
    const Json question{{"window", dialogTitle}, {"type", "QMessageBox"}};
    ASSERT_TRUE(ui.waitShown(question, 5s)) << "no question before scratch.vesk is replaced";
    const Json text = ui.read(question, "text");
    EXPECT_TRUE(text.is_string() && text.get<std::string>().find("scratch.vesk") != std::string::npos) << text;
    shot("15-save-as-replace-question", Json::array(), dialogTitle);
    input->key("Escape");
    ASSERT_TRUE(ui.waitGone(question, 5s));
    ASSERT_TRUE(ui.waitShown(nameField, 5s)) << "the dialog went with the question";
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(fileBytes(scratch), saved) << "scratch.vesk was written over";

    // A name with a dot gets the suffix too. (The pointer still rests on the field's centre,
    // where a move would never end.)
    const Rect field = ui.rect(nameField);
    input->click(field.x + 8, field.cy());
    input->replaceText("Show 2.1");
    input->key("Return");
    EXPECT_TRUE(ui.waitGone(nameField, 5s));
    EXPECT_TRUE(ui.waitValue({{"path", "mainWindow"}}, "title", "Show 2.1 - Helvanor VESK", 10s));
    EXPECT_TRUE(pollUntil([&] { return zipHolds(desktop / "Show 2.1.vesk", "entities.json"); }, 5s));
    EXPECT_FALSE(fs::exists(desktop / "Show 2.1"));
    EXPECT_EQ(fileBytes(scratch), saved);

    vesk->process->signal(SIGTERM);
    const int end = vesk->process->wait(20s);
    EXPECT_TRUE(WIFEXITED(end) && WEXITSTATUS(end) == 0) << end;
}

// A damaged project file: an error in the log, no project shown as loaded, the file as it was.
TEST_F(EndToEnd, DamagedProjectIsRefusedAndLeftAlone)
{
    const fs::path file = g_stage->root / "damaged.vesk";
    const std::string bytes = std::string("PK\x03\x04", 4) + std::string(300, '\x5a') + "entities.json";
    {
        std::ofstream out(file.string(), std::ios::binary);
        out << bytes;
    }
    vesk = std::make_unique<Vesk>("damaged", std::vector<std::string>{file.string()});
    Bridge& ui = *vesk->bridge;
    ASSERT_TRUE(ui.connect(20s));
    const fs::path logs = vesk->home / "data";
    std::string errors;
    EXPECT_TRUE(pollUntil(
        [&] {
            errors = logLinesWith(logs, ";ERROR;");
            return !errors.empty();
        },
        10s))
        << "no error reached the log";
    EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
    EXPECT_TRUE(ui.waitShown({{"path", "notifications/notification"}}, 5s)) << "the user is not told";
    // The empty project it falls back to is not taken for the file.
    const Json state{{"path", "mainWindow"}, {"with", {{"entityAlias", "ApplicationState"}}}, {"hidden", true}};
    EXPECT_EQ(ui.read(state, "data.projectFileUri"), "");
    const Json title = ui.read({{"path", "mainWindow"}}, "title");
    EXPECT_TRUE(title.is_string() && title.get<std::string>().find("damaged") == std::string::npos) << title;
    shot("13-damaged-project");
    vesk->process->signal(SIGTERM);
    EXPECT_NE(vesk->process->wait(20s), -1);
    std::ifstream in(file.string(), std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, bytes) << "the damaged file was changed";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    g_stage = new Stage;
    ::testing::AddGlobalTestEnvironment(g_stage);
    return RUN_ALL_TESTS();
}
