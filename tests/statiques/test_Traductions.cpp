/*
 * Checks the texts two lookup classes return for a key, with the device language set through
 * LC_ALL. Both classes keep their current language in a static member, so the fixture resets it
 * and restores the environment around each case. Expected screen texts are written out in
 * SCREEN_TEXTS, while the older rows are compared mostly with the table's own columns. The last
 * test checks the shape of both tables: their sizes, the columns filled and the encoding.
 */
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <cstdlib>
#include <optional>
#include <set>

#include "statiques/Traduction.h"
#include "statiques/Traductions.h"
#include "support/TestSupport.h"

namespace {

// The screens' rows, written out: each text is checked as a user reads it.
struct ScreenText {
    const char* key;
    const char* en;
    const char* fr;
};

const ScreenText SCREEN_TEXTS[] = {
    {"recent", "Recent", "Récents"},
    {"browse", "Browse", "Parcourir"},
    {"ok", "OK", "OK"},
    {"cancel", "Cancel", "Annuler"},
    {"permission_camera", "In order to take picture, the app will now request tu use the camera",
     "Afin de pouvoir prendre des photos, l'application va maintenant vous demander d'utiliser la "
     "camera"},
    {"permission_storage",
     "To save the documents, the app needs to have storage permission and will now ask it to you",
     "Pour pouvoir sauvegarder les documents, l'application va maintenant vous demander la "
     "permission d'accéder au stockage Android"},
    {"include_date", "Include date ?", "Inclure la date ?"},
    {"labelDocumentType", "Document type", "Type de document"},
    {"labelFileName", "File name", "Nom du fichier"},
    {"editCategories", "Edit categories", "Editer les catégories"},
    {"selectOcrLanguages", "Select languages for text recognition",
     "Sélectionnez les langues pour l'OCR"},
    {"packagesDeleted", "package(s) will be deleted", "langues seront supprimées"},
    {"packagesDwonloaded", "package(s) will be installed", "langues seront installées"},
    {"followTwitter", "Follow us on Twitter", "Suivez nous sur Twitter"},
    {"followFacebook", "Like our page", "Suivez nous sur Facebook"},
    {"sendFeedback", "Send anonymous feedback", "Envoyez nous un retour anonyme"},
    {"visitGooglePlus", "Visit our G+ page", "Visitez notre page G+"},
    {"helpPaypal", "Help us via Paypal", "Aidez nous via Paypal"},
};

// Built from SCREEN_TEXTS, which has to stay above it in this file, so that a row added there also
// counts in the table's size and column checks.
const std::set<std::string> SCREEN_KEYS = [] {
    std::set<std::string> keys;
    for (const ScreenText& row : SCREEN_TEXTS)
        keys.insert(row.key);
    return keys;
}();

// The language codes an older row has to fill, neither more nor fewer.
const std::vector<std::string> COLUMNS = {"en", "fr", "de", "es", "zh-CN", "pt", "ru"};

// The device language comes from the locale; each case starts as a fresh run
// would, in English, and gives the runner's locale back afterwards.
class TraductionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The value is copied at once, as a later setenv() may invalidate the pointer getenv()
        // returned. An unset variable leaves saved empty, which TearDown() tells apart from a
        // variable set to an empty string.
        if (const char* value = std::getenv("LC_ALL")) saved = value;
        Traductions::langue = "en";
        Traduction::langue = "en";
    }
    void TearDown() override {
        if (saved) {
            setenv("LC_ALL", saved->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }
    static void onDevice(const char* locale) { setenv("LC_ALL", locale, 1); }
    std::optional<std::string> saved;
};

TEST_F(TraductionsTest, AnswersInFrenchOnAFrenchDeviceAndInEnglishOnAnUnsupportedOne) {
    struct Case {
        const char* locale;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", "recent", "Récents"},
        {"fr_FR.UTF-8", "browse", "Parcourir"},
        {"fr_FR.UTF-8", "packagesDwonloaded", "langues seront installées"},
        {"fr_FR.UTF-8", "editCategories", "Editer les catégories"},
        {"fr_FR.UTF-8", "save", "Enregistrer"},
        {"it_IT.UTF-8", "recent", "Recent"},
        {"it_IT.UTF-8", "permission_camera",
         "In order to take picture, the app will now request tu use the camera"},
        {"it_IT.UTF-8", "packagesDwonloaded", "package(s) will be installed"},
        {"it_IT.UTF-8", "save", "Save"},
    };
    // Without a reset for each row, the it_IT rows would keep the French left by the rows before
    // them and answer "Récents" where "Recent" is expected.
    for (const auto& c : cases) {
        // Each row as the first question of a fresh run.
        Traductions::langue = "en";
        onDevice(c.locale);
        EXPECT_EQ(Traductions::texte(c.key), c.text) << c.locale << " " << c.key;
    }
}

TEST_F(TraductionsTest, EveryScreenTextInEnglishAndInFrench) {
    for (const ScreenText& row : SCREEN_TEXTS) {
        onDevice("en_US.UTF-8");
        EXPECT_EQ(Traductions::texte(row.key), row.en) << row.key;
        onDevice("fr_FR.UTF-8");
        EXPECT_EQ(Traductions::texte(row.key), row.fr) << row.key;
    }
}

// Follows one run through three locales without a reset. Italian is unsupported, so French stays.
// German is supported, so "save" answers "Speichern", yet "recent" has no German text and falls
// back on English, not on the French used just before.
TEST_F(TraductionsTest, TheLastSupportedLanguageStaysWhenTheDeviceChangesToAnother) {
    onDevice("fr_FR.UTF-8");
    EXPECT_EQ(Traductions::texte("recent"), "Récents");
    onDevice("it_IT.UTF-8");
    EXPECT_EQ(Traductions::texte("recent"), "Récents");
    EXPECT_EQ(Traductions::texte("cancel"), "Annuler");
    onDevice("de_DE.UTF-8");
    EXPECT_EQ(Traductions::texte("recent"), "Recent");
    EXPECT_EQ(Traductions::texte("save"), "Speichern");
}

TEST_F(TraductionsTest, TheEmptyKeyIsTheEmptyTextInEveryLanguage) {
    for (const char* locale : {"en_GB", "fr_FR", "zh_TW", "it_IT"}) {
        onDevice(locale);
        EXPECT_EQ(Traductions::texte(""), "") << locale;
        EXPECT_EQ(Traduction::texte(""), "") << locale;
    }
}

TEST_F(TraductionsTest, AnUnknownKeyRaisesAnErrorNamingIt) {
    // Both functions need the same signature, or the type of the braced list could not be deduced.
    for (auto lookUp : {&Traductions::texte, &Traduction::texte}) {
        try {
            lookUp("no_such_key");
            // Reached only when the lookup returns. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "no error raised";
        } catch (const std::out_of_range& error) {
            EXPECT_NE(std::string(error.what()).find("no_such_key"), std::string::npos);
        }
    }
    // The older table does not hold the screens' keys.
    EXPECT_THROW(Traduction::texte("recent"), std::out_of_range);
}

// Languages the screens' rows have no column for: those rows fall back on
// English, while the older rows answer in the device's column.
struct OtherLanguage {
    const char* locale;
    const char* column;
};

void PrintTo(const OtherLanguage& c, std::ostream* out) {
    *out << c.locale;
}

// WithParamInterface adds just the parameter, since the fixture already derives from testing::Test
// through TraductionsTest; TestWithParam would bring in a second Test base.
class OtherLanguageTest : public TraductionsTest,
                          public ::testing::WithParamInterface<OtherLanguage> {};

TEST_P(OtherLanguageTest, ScreenRowsFallBackOnEnglish) {
    onDevice(GetParam().locale);
    for (const ScreenText& row : SCREEN_TEXTS)
        EXPECT_EQ(Traductions::texte(row.key), row.en) << row.key;
    for (const char* key : {"save", "usageNotice"}) {
        // The expected text is read from the table, so this checks which column is chosen and that
        // both classes agree, not the wording. For zh_TW that column is "zh-CN".
        const std::string& own =
            Traduction::column(Traductions::textes().at(key), GetParam().column);
        EXPECT_EQ(Traductions::texte(key), own) << key;
        EXPECT_EQ(Traduction::texte(key), own) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, OtherLanguageTest,
    ::testing::Values(OtherLanguage{"de_DE.UTF-8", "de"}, OtherLanguage{"es_ES.UTF-8", "es"},
                      OtherLanguage{"ru_RU.UTF-8", "ru"}, OtherLanguage{"pt_BR.UTF-8", "pt"},
                      OtherLanguage{"zh_CN.UTF-8", "zh-CN"}, OtherLanguage{"zh_TW.UTF-8", "zh-CN"}),
    PrintedName());

TEST(TraductionsTable, ScreenRowsHaveEnglishAndFrenchOlderRowsEveryColumn) {
    const TexteTable& table = Traductions::textes();
    // The 18 screen rows, the empty key and 20 older rows make 39. The older table has the same
    // count without the screen rows, 21. Adding a row to either means changing these sums.
    EXPECT_EQ(table.size(), SCREEN_KEYS.size() + 1 + 20);
    EXPECT_EQ(Traduction::textes().size(), 1u + 20);
    for (const auto& [key, row] : table) {
        // The empty key stands for an empty text, so its row could not pass the check on filled
        // columns.
        if (key.empty()) continue;
        std::set<std::string> filled;
        for (const auto& [code, text] : row) {
            if (!text.empty()) filled.insert(code);
            // A new decoder for each text, because it keeps state and an error in one text would
            // otherwise be reported for the next.
            QStringDecoder utf8(QStringDecoder::Utf8);
            // The decoding runs when the result is converted to a QString, so hasError() has to be
            // asked after this line.
            QString decoded = utf8(QByteArray::fromStdString(text));
            EXPECT_FALSE(utf8.hasError()) << key << " " << code;
            // Also catches a text cut in the middle of a character: the decoder may hold the
            // incomplete bytes back without an error, but the round trip then comes out shorter.
            EXPECT_EQ(decoded.toStdString(), text) << key << " " << code;
        }
        // Sets are compared whole, so a screen row that gains a third language fails here, and
        // OtherLanguageTest's fallback on English would need changing with it.
        if (SCREEN_KEYS.count(key)) {
            EXPECT_EQ(filled, (std::set<std::string>{"en", "fr"})) << key;
        } else {
            EXPECT_EQ(filled, std::set<std::string>(COLUMNS.begin(), COLUMNS.end())) << key;
            EXPECT_TRUE(Traduction::textes().count(key)) << key;
        }
    }
}

}  // namespace
