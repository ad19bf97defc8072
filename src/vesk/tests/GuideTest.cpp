// The guide writer on documents of its own: where its page breaks fall and how its pictures
// come out; and the quick start guide as built.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <QColor>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The pages' texts as pdftotext reads them, each as its non-empty lines.
std::vector<std::vector<std::string>> pages(const fs::path& pdf)
{
    std::vector<std::vector<std::string>> result(1);
    std::istringstream text(run("pdftotext '" + pdf.string() + "' -"));
    for (std::string line; std::getline(text, line);) {
        for (auto feed = line.find('\f'); feed != std::string::npos; feed = line.find('\f')) {
            result.emplace_back();
            line.erase(feed, 1);
        }
        if (!line.empty())
            result.back().push_back(line);
    }
    while (!result.empty() && result.back().empty())
        result.pop_back();
    return result;
}

} // namespace

TEST(Guide, NoHeadingStandsAloneAtAPageFoot)
{
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("vesk-guide-%%%%-%%%%");
    fs::create_directories(folder);
    // Sections of different lengths after a lead of 0 to 7 lines move the headings across the
    // page ends, so some would fall at a foot.
    int headingsSeen = 0;
    for (int lead = 0; lead < 8; ++lead) {
        std::ostringstream md;
        md << "# Page breaks\n\n";
        for (int i = 0; i < lead; ++i)
            md << "Lead line " << i << ".\n\n";
        for (int section = 0; section < 14; ++section) {
            md << "## Heading " << section << "\n\n";
            for (int sentence = 0; sentence <= section % 5; ++sentence)
                md << "This sentence fills the section so that it takes some room on the page. ";
            md << "\n\n";
        }
        const fs::path source = folder / ("lead" + std::to_string(lead) + ".md");
        const fs::path pdf = folder / ("lead" + std::to_string(lead) + ".pdf");
        std::ofstream(source.string()) << md.str();
        ASSERT_EQ(std::system(("QT_QPA_PLATFORM=offscreen '" VESK_MAKE_GUIDE "' '" + source.string() + "' '"
                               + pdf.string() + "'")
                                  .c_str()),
                  0);
        auto text = pages(pdf);
        ASSERT_GE(text.size(), 2u) << "lead " << lead;
        for (std::size_t page = 0; page < text.size(); ++page) {
            // The page's number in its foot comes last.
            ASSERT_GE(text[page].size(), 2u);
            EXPECT_EQ(text[page].back(), std::to_string(page + 1)) << "lead " << lead;
            text[page].pop_back();
            for (const std::string& line : text[page])
                headingsSeen += line.rfind("Heading ", 0) == 0;
            EXPECT_NE(text[page].back().rfind("Heading ", 0), 0u)
                << "lead " << lead << ": page " << page + 1 << " ends with " << text[page].back();
        }
    }
    EXPECT_EQ(headingsSeen, 8 * 14);
    fs::remove_all(folder);
}

namespace {

// The pictures of a PDF as pdfimages lists them: width, height and horizontal ppi each.
struct Picture {
    int width = 0, height = 0, ppi = 0;
};
std::vector<Picture> pictures(const fs::path& pdf)
{
    std::vector<Picture> found;
    std::istringstream list(run("pdfimages -list '" + pdf.string() + "' 2>/dev/null"));
    std::string line;
    for (int header = 0; header < 2 && std::getline(list, line); ++header) {
    }
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string page, num, type, width, height, color, comp, bpc, enc, interp, object, id, xppi;
        if (fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi
            && type == "image")
            found.push_back({std::stoi(width), std::stoi(height), std::stoi(xppi)});
    }
    return found;
}

// A plain picture of a window's size, written with Qt.
void writePicture(const fs::path& file, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 40, 40));
    for (int x = 0; x < width; x += 8)
        image.setPixel(x, height / 2, qRgb(239, 239, 239));
    ASSERT_TRUE(image.save(QString::fromStdString(file.string())));
}

} // namespace

// A picture named by the guide, relative to its folder, is in the PDF as wide as the text: a
// screen's grab of 1024 pixels over the 160 mm between the margins, once. A picture that is not there
// fails the build instead of leaving a hole.
TEST(Guide, PicturesAreEmbeddedAsWideAsTheText)
{
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("vesk-guide-%%%%-%%%%");
    fs::create_directories(folder / "images");
    writePicture(folder / "images" / "screen.png", 1024, 688);
    std::ofstream((folder / "guide.md").string()) << "# Pictures\n\nThe rack:\n\n![The rack](images/screen.png)\n\nDone.\n";
    const auto make = [&](const std::string& md, const fs::path& pdf) {
        return std::system(("QT_QPA_PLATFORM=offscreen '" VESK_MAKE_GUIDE "' '" + (folder / md).string() + "' '"
                            + pdf.string() + "' 2>/dev/null")
                               .c_str());
    };
    ASSERT_EQ(make("guide.md", folder / "guide.pdf"), 0);
    const auto found = pictures(folder / "guide.pdf");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].width, 1024);
    EXPECT_EQ(found[0].height, 688);
    // 1024 pixels over nearly the 160 mm (6.3 in) between A4's 25 mm margins: 163 ppi at the
    // full width, 179 at 145 mm.
    EXPECT_GE(found[0].ppi, 160);
    EXPECT_LE(found[0].ppi, 180);

    std::ofstream((folder / "missing.md").string()) << "# Pictures\n\n![Gone](images/gone.png)\n";
    EXPECT_NE(make("missing.md", folder / "missing.pdf"), 0);
    EXPECT_FALSE(fs::exists(folder / "missing.pdf"));
    EXPECT_FALSE(fs::exists(folder / "missing.pdf.partial"));
    fs::remove_all(folder);
}

// The quick start guide as built: every picture it names is in the repository, and in the PDF.
TEST(Guide, TheQuickStartGuideShowsItsScreens)
{
    const char* source = std::getenv("VESK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in((fs::path(source) / "docs" / "QuickStartGuide.md").string());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> named;
    for (auto at = text.find("](images/"); at != std::string::npos; at = text.find("](images/", at + 1))
        named.push_back(text.substr(at + 2, text.find(')', at) - at - 2));
    EXPECT_GE(named.size(), 6u) << "the guide shows too few of its screens";
    for (const std::string& picture : named)
        EXPECT_TRUE(fs::is_regular_file(fs::path(source) / "docs" / picture)) << picture;
    EXPECT_EQ(pictures(VESK_GUIDE_PDF).size(), named.size());
}
