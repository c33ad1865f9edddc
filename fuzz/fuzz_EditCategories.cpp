#include <QApplication>
#include <QPlainTextEdit>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "FuzzSaveRoot.h"
#include "Main.h"
#include "interfaces/screens/EditCategories.h"
#include "statiques/Config.h"

// Any text as the category editor's: the tree it saves, loaded back into the
// editor and saved again, is the same tree; the text it shows is stable; and
// the settings file it leads to reads back to that tree.

namespace fs = std::filesystem;

namespace {

struct Setting : FuzzSaveRoot<QApplication> {
    std::unique_ptr<EditCategories> editor;
    QPlainTextEdit* box = nullptr;

    Setting() : FuzzSaveRoot((qputenv("QT_QPA_PLATFORM", "offscreen"), "categories")) {
        Main::_stageWidth = 540;
        Main::_stageHeight = 960;
        editor = std::make_unique<EditCategories>();
        box = editor->findChild<QPlainTextEdit*>();
        fuzzCheck(box != nullptr, "the editor has no text area");
    }
    ~Setting() { editor.reset(); }
};

Setting& setting() {
    static Setting made;
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Setting& here = setting();
    here.box->setPlainText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    here.editor->save_text();
    const nlohmann::json first = Config::categories();

    here.editor->loadText();
    const QString shown = here.box->toPlainText();
    here.editor->save_text();
    fuzzCheck(Config::categories() == first, "the tree changed through the editor:\n" +
                                                 first.dump() + "\n" + Config::categories().dump());
    here.editor->loadText();
    fuzzCheck(here.box->toPlainText() == shown, "the editor's text is not stable");

    Config::save_params(true);
    Config::resetForTests();
    fuzzCheck(Config::categories() == first, "the saved tree does not read back:\n" + first.dump() +
                                                 "\n" + Config::categories().dump());
    return 0;
}
