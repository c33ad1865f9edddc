#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "Main.h"
#include "interfaces/screens/EditCategories.h"
#include "platform/Deployment.h"
#include "statiques/Config.h"

// Any text as the category editor's: the tree it saves, loaded back into the
// editor and saved again, is the same tree; the text it shows is stable; and
// the settings file it leads to reads back to that tree.

namespace fs = std::filesystem;

namespace {

struct Setting {
    fs::path folder =
        fs::temp_directory_path() / ("orlavine-fuzz-categories-" + std::to_string(::getpid()));
    int argc = 1;
    char name[16] = "orlavine-fuzz";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<EditCategories> editor;
    QPlainTextEdit* box = nullptr;

    Setting() {
        fs::create_directories(folder / "Scanned");
        DeploymentSettings settings = Deployment::current();
        settings.save_root = (folder / "Scanned").string();
        settings.trace_file = (folder / "trace.log").string();
        Deployment::set(settings);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        Main::_stageWidth = 540;
        Main::_stageHeight = 960;
        editor = std::make_unique<EditCategories>();
        box = editor->findChild<QPlainTextEdit*>();
        fuzzCheck(box != nullptr, "the editor has no text area");
    }
    ~Setting() {
        editor.reset();
        app.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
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
