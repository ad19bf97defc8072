// The guide writer on documents of its own: where its page breaks fall.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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
