// The report in a real browser: Debian's chromium, headless, opens the page
// that "daviderez report" wrote from a hostile log. The page is not blank,
// its pictures decode and its charts lay out; no text of the log turned
// into an element; printed, it gives A4 pages.
//
// A missing chromium is a failure, not a skip: scripts/install-deps
// installs it. Chromium runs with a profile of its own in a temporary
// folder, without its sandbox (which refuses to run as root), so the test
// passes as root and as a user. Runs the daviderez built beside this test,
// or the one DAVIDEREZ names.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/core/testing/child_process.h"
#include "common/core/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

// A browser run or a report takes a few seconds; one that hangs is killed.
constexpr std::chrono::seconds kRunLimit{60};

// Runs `args` in `folder` with standard error thrown away; its standard
// output, and its exit code (or common::testing::kChildTimedOut) in `exit_code`.
std::string RunProgram(const std::vector<std::string>& args, const fs::path& folder, int& exit_code) {
  return common::testing::RunChild(args, folder, kRunLimit, exit_code);
}

std::string Daviderez() {
  const char* given = std::getenv("DAVIDEREZ");
  return given != nullptr ? given : DAVIDEREZ_PATH;
}

// A drive whose texts try to become markup: a name stem and a network code
// that are elements, times with quotes and ampersands, a Latin-1 network
// and file name. RxLev 90 from line 4 to line 9: a coverage hole.
std::string HostileLog() {
  std::string log = "<script>alert(1)</script> 2026-03-04 08:00:00 start - - - 26202 RxLev RxQual\r\n";
  for (int i = 0; i < 14; ++i) {
    const bool hole = i >= 2 && i <= 7;
    std::string network = i == 10 ? "<img/src=x/onerror=alert(2)>" : i == 11 ? "Stra\xDF" "e" : "26202";
    std::string time = i == 2 ? "\"08:00'&<b>" : "08:00:" + std::to_string(10 + i);
    log += "X " + time + " 3D E9," + std::to_string(935000 + i * 1500) + " N53," +
           std::to_string(551000 + i * 200) + " 23 7 " + network + (hole ? " 90 5" : " 64 1") + "\r\n";
  }
  return log;
}

class ReportBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int code = -1;
    RunProgram({"chromium", "--version"}, folder_.path(), code);
    ASSERT_EQ(code, 0) << "chromium is not installed (scripts/install-deps installs it)";
    WriteBytes(folder_.File(kLog), HostileLog());
    RunProgram({Daviderez(), "report", "--source", kLog, "--output", "report.html", "--picture-size", "800x600"},
        folder_.path(), code);
    ASSERT_EQ(code, 0);
    page_ = folder_.File("report.html");
  }

  // Chromium, headless, with a profile of its own and `options` ahead of the page.
  std::string Chromium(std::vector<std::string> options, const std::string& page) {
    std::vector<std::string> args = {"chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                     "--user-data-dir=" + folder_.File("profile"),
                                     "--no-first-run", "--hide-scrollbars"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("file://" + page);
    int code = -1;
    std::string output = RunProgram(args, folder_.path(), code);
    EXPECT_EQ(code, 0) << "chromium " << options.front();
    return output;
  }

  static constexpr const char* kLog = "drive \"<b>&amp;\xE9.log";
  TempFolder folder_;
  std::string page_;
};

// Element names of a serialised DOM: chromium writes every "<" of a text
// or an attribute value as "&lt;", so each "<name" is an element.
std::map<std::string, int> Elements(const std::string& dom) {
  std::map<std::string, int> elements;
  static const std::regex tag("<([a-zA-Z][a-zA-Z0-9-]*)");
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), tag); it != std::sregex_iterator(); ++it)
    ++elements[(*it)[1].str()];
  return elements;
}

TEST_F(ReportBrowserTest, NoTextOfTheLogBecomesAnElement) {
  const std::string dom = Chromium({"--dump-dom"}, page_);
  ASSERT_NE(dom.find("<body>"), std::string::npos) << dom.substr(0, 500);
  const std::set<std::string> made = {"html", "head", "meta", "title", "style", "body", "header",
                                      "h1", "h2", "h3", "p", "strong", "main", "section", "table",
                                      "tbody", "tr", "th", "td", "span", "div", "figure", "img", "figcaption",
                                      "svg", "line", "text", "rect", "br", "code", "footer"};
  const std::map<std::string, int> elements = Elements(dom);
  for (const auto& [name, count] : elements) EXPECT_TRUE(made.count(name) > 0) << "<" << name << "> x" << count;
  EXPECT_EQ(elements.count("script"), 0u);
  EXPECT_EQ(elements.at("img"), 2);  // the coverage picture and the holes
  EXPECT_EQ(elements.at("svg"), 2);  // RxLev and RxQual
  // The texts are there, as text.
  for (const char* text : {"&lt;img/src=x/onerror=alert(2)&gt;", "Stra\u00DFe",
                           "drive \"&lt;b&gt;&amp;amp;\u00E9.log", "\"08:00'&amp;&lt;b&gt;"})
    EXPECT_NE(dom.find(text), std::string::npos) << text;
}

TEST_F(ReportBrowserTest, PicturesDecodeAndChartsLayOut) {
  // A copy of the page with a probe that writes what the browser made of
  // the pictures and charts into the DOM once the page has loaded (the
  // page itself has no script).
  std::string page = ReadBytes(page_);
  const size_t end = page.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  page.insert(end, R"(<script>addEventListener("load", () => document.body.setAttribute("data-probe",
    [...document.images].map(i => "img " + i.naturalWidth + "x" + i.naturalHeight).join(" ") + " " +
    [...document.querySelectorAll("svg")].map(s => { const b = s.getBBox();
      return "svg " + Math.round(b.width) + "x" + Math.round(b.height) + " rects " +
        s.querySelectorAll("rect").length; }).join(" ")));</script>)");
  const std::string probe_page = folder_.File("probe.html");
  WriteBytes(probe_page, page);
  const std::string dom = Chromium({"--dump-dom"}, probe_page);
  std::smatch probe;
  ASSERT_TRUE(std::regex_search(dom, probe, std::regex("data-probe=\"([^\"]*)\""))) << dom.substr(0, 300);
  EXPECT_EQ(probe[1].str().rfind("img 800x600 img 800x600 svg ", 0), 0u) << probe[1];
  std::smatch svg;
  std::string rest = probe[1].str();
  int charts = 0;
  while (std::regex_search(rest, svg, std::regex("svg (\\d+)x(\\d+) rects (\\d+)"))) {
    ++charts;
    EXPECT_GT(std::stoi(svg[1]), 600) << svg[0];
    EXPECT_GT(std::stoi(svg[2]), 200) << svg[0];
    EXPECT_GE(std::stoi(svg[3]), 2) << svg[0];
    rest = svg.suffix();
  }
  EXPECT_EQ(charts, 2);
}

TEST_F(ReportBrowserTest, TheScreenShowsThePicture) {
  const std::string shot = folder_.File("shot.png");
  Chromium({"--window-size=1000,2400", "--screenshot=" + shot}, page_);
  QImage image(QString::fromStdString(shot));
  ASSERT_FALSE(image.isNull()) << "no screenshot";
  image = image.convertToFormat(QImage::Format_RGB32);
  int inked = 0, map_grey = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (qGray(pixel) < 200) ++inked;
      // The map's background: only the coverage picture has this grey.
      if (std::abs(qRed(pixel) - 0x9C) <= 2 && qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel))
        ++map_grey;
    }
  const int pixels = image.width() * image.height();
  EXPECT_GT(inked, pixels / 100) << "the page looks blank";
  EXPECT_GT(map_grey, pixels / 50) << "the coverage picture is not on the screen";
}

TEST_F(ReportBrowserTest, PrintedOnA4Pages) {
  const std::string pdf = folder_.File("report.pdf");
  Chromium({"--no-pdf-header-footer", "--print-to-pdf=" + pdf}, page_);
  const std::string bytes = ReadBytes(pdf);
  ASSERT_EQ(bytes.substr(0, 5), "%PDF-");
  // Every page is A4: 595 x 842 points (210 x 297 mm), give or take a point.
  const std::regex media_box("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]");
  int pages = 0;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), media_box); it != std::sregex_iterator(); ++it) {
    ++pages;
    EXPECT_NEAR(std::stod((*it)[1]), 595.3, 1.0);
    EXPECT_NEAR(std::stod((*it)[2]), 841.9, 1.0);
  }
  EXPECT_GE(pages, 3);
}

}  // namespace
