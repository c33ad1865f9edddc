#include <QFont>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "interfaces/screens/Ocr.h"
#include "interfaces/screens/TraitePhoto.h"
#include "statiques/Config.h"
#include "support/ShellFixture.h"
#include "support/SyntheticPhoto.h"

namespace {

namespace fs = std::filesystem;

// The code points of a UTF-8 text.
std::vector<int> codePoints(const std::string& text) {
    std::vector<int> out;
    for (uint c : QString::fromStdString(text).toUcs4())
        out.push_back(int(c));
    return out;
}

bool contains(const std::vector<int>& cps, int cp) {
    return std::find(cps.begin(), cps.end(), cp) != cps.end();
}

TEST(OcrWhitelist, LatinLanguagesShareTheirRangesOnceThenThePunctuation) {
    const std::vector<int> both = codePoints(Ocr::whitelist({"eng", "fra"}));
    const std::vector<int> punctuation = codePoints(Config::PONCTUATION);
    // 32..126, 160..254, 256..382 and 384..590, each once.
    ASSERT_EQ(both.size(), 95u + 95 + 127 + 207 + punctuation.size());
    EXPECT_EQ(both.front(), ' ');
    EXPECT_EQ(both[94], '~');
    EXPECT_EQ(both[95], 0xA0);
    EXPECT_TRUE(contains(both, 0xE9));   // é
    EXPECT_TRUE(contains(both, 0x153));  // œ
    EXPECT_FALSE(contains(both, 0x7F));
    EXPECT_FALSE(contains(both, 0xFF));  // each range's end is left out
    EXPECT_TRUE(
        std::equal(punctuation.begin(), punctuation.end(), both.end() - punctuation.size()));
    EXPECT_EQ(Ocr::whitelist({"eng", "fra"}), Ocr::whitelist({"eng"}));
}

TEST(OcrWhitelist, RussianAdmitsCyrillicAndNoArabic) {
    const std::vector<int> rus = codePoints(Ocr::whitelist({"rus"}));
    EXPECT_TRUE(contains(rus, 0x436));  // ж
    EXPECT_TRUE(contains(rus, 0x401));  // Ё
    EXPECT_TRUE(contains(rus, '7'));
    EXPECT_FALSE(contains(rus, 0x627));  // alef
}

// Regression: a row of one script once carried another script's range, so
// its whitelist admitted none of its own letters.
TEST(OcrWhitelist, EveryLanguageAdmitsALetterOfItsOwnScript) {
    const std::vector<std::pair<std::string, int>> letters = {
        {"afr", 0xEB},  {"ara", 0x628}, {"isl", 0xFE},  {"jpn", 0x3042}, {"kor", 0xD55C},
        {"nld", 0x133}, {"nor", 0xF8},  {"pol", 0x142}, {"por", 0xE3},   {"rus", 0x44F},
        {"tha", 0xE01}, {"tur", 0x11F}, {"ukr", 0x457}, {"vie", 0x1EC7}, {"deu", 0xDF}};
    for (const auto& [code, letter] : letters) {
        EXPECT_TRUE(contains(codePoints(Ocr::whitelist({code})), letter)) << code;
    }
}

// Regression: the Japanese row once held kana and the Kangxi radicals only,
// so no kanji and no digit could be recognised.
TEST(OcrWhitelist, JapaneseAdmitsKanjiDigitsAndKana) {
    const std::vector<int> jpn = codePoints(Ocr::whitelist({"jpn"}));
    const std::vector<std::pair<int, bool>> cases = {
        {0x4E00, true},  {0x65E5, true},  {0x9FFF, true},  // 一, 日, the last ideograph
        {'0', true},     {'9', true},     {'A', true},     // ASCII
        {0x3042, true},  {0x30AB, true},                   // あ, カ
        {0x4DFF, false}, {0xA000, false},                  // either side of the ideographs
        {0x436, false},  {0xAC00, false}};                 // ж, 가
    for (const auto& [cp, admitted] : cases) {
        EXPECT_EQ(contains(jpn, cp), admitted) << std::hex << "U+" << cp;
    }
}

class OcrRecognition : public ShellFixture {};

// A white page with a few lines of large printed words.
Bitmap printedPage(const QStringList& lines) {
    QImage image(1400, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(QFont("DejaVu Sans", 48));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(80, 140 + 140 * i, lines[i]);
    painter.end();
    Bitmap page(image.width(), image.height(), false);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        std::copy(row, row + image.width(), page.pixels.begin() + std::size_t(y) * image.width());
    }
    return page;
}

TEST_F(OcrRecognition, WritesThePagesTextBesideTheLanguageData) {
    ASSERT_TRUE(fs::exists(DEBIAN_ENG)) << "needs Debian's tesseract-ocr-eng";
    start();
    waitForWorker();
    fs::create_directories(saveRoot() / "tessdata");
    fs::copy_file(DEBIAN_ENG, saveRoot() / "tessdata" / "eng.traineddata");

    Main::photo = syntheticPhoto(320, 240, {});
    Main::points = {{0, 0}, {320, 0}, {320, 240}, {0, 240}};
    root()->showScreen("Process");
    auto* screen = current<TraitePhoto>();
    screen->ocr(printedPage({"Quick brown foxes", "jump over lazy dogs"}), {"eng"});

    const fs::path text = saveRoot() / "tessdata" / "temp.txt";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(text); }, 60000));
    const std::string words = readText(text);
    for (const char* word : {"Quick", "brown", "foxes", "jump", "over", "lazy", "dogs"}) {
        EXPECT_NE(words.find(word), std::string::npos) << word << " in: " << words;
    }
}

// No usable language: refused before the engine starts, which would take an
// empty list as English or fail inside.
struct NoLanguageCase {
    std::string what;
    std::vector<std::string> codes;
    bool englishInstalled;  // other data in the folder, which the codes do not name
};
void PrintTo(const NoLanguageCase& c, std::ostream* os) {
    *os << c.what;
}

class OcrWithoutUsableLanguage : public ShellFixture,
                                 public testing::WithParamInterface<NoLanguageCase> {};

TEST_P(OcrWithoutUsableLanguage, IsRefusedLoggedAndWritesNothing) {
    const NoLanguageCase& c = GetParam();
    if (c.englishInstalled)
        ASSERT_TRUE(fs::exists(DEBIAN_ENG)) << "needs Debian's tesseract-ocr-eng";
    start();
    waitForWorker();
    fs::create_directories(saveRoot() / "tessdata");
    if (c.englishInstalled) fs::copy_file(DEBIAN_ENG, saveRoot() / "tessdata" / "eng.traineddata");
    Main::photo = syntheticPhoto(320, 240, {});
    Main::points = {{0, 0}, {320, 0}, {320, 240}, {0, 240}};
    root()->showScreen("Process");
    auto* screen = current<TraitePhoto>();
    screen->ocr(printedPage({"Quick brown foxes"}), c.codes);

    // Refused at the call, before any engine could start on its own thread.
    EXPECT_NE(newLog().find("ocr: no language data"), std::string::npos) << newLog();
    EXPECT_FALSE(fs::exists(saveRoot() / "tessdata" / "temp.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, OcrWithoutUsableLanguage,
    testing::Values(NoLanguageCase{"empty list, no data at all", {}, false},
                    NoLanguageCase{"empty list beside English data", {}, true},
                    NoLanguageCase{"codes without data, no data at all", {"fra", "deu"}, false},
                    NoLanguageCase{"codes without data beside English data", {"fra"}, true}),
    PrintedName());

TEST_F(OcrRecognition, WithoutLanguageDataNothingIsWritten) {
    start();
    waitForWorker();
    Main::photo = syntheticPhoto(320, 240, {});
    Main::points = {{0, 0}, {320, 0}, {320, 240}, {0, 240}};
    root()->showScreen("Process");
    current<TraitePhoto>()->ocr(printedPage({"words"}), {"eng"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return newLog().find("ocr: no language data") != std::string::npos; }, 10000));
    EXPECT_FALSE(fs::exists(saveRoot() / "tessdata" / "temp.txt"));
}

}  // namespace
