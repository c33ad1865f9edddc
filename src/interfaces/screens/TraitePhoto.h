#pragma once

#include <QMetaObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/screens/BaseScreen.h"
#include "platform/Bitmap.h"
#include "statiques/Config.h"

class Button;
class Ocr;
class Quad;

// The processing screen: straightens the captured page by its four corners,
// trims a margin, evens out the lighting, turns it upright, shows it, and has
// the worker write it as "temp.pdf" in the save root.
class TraitePhoto : public BaseScreen {
    Q_OBJECT
  public:
    TraitePhoto();
    ~TraitePhoto() override;
    // A page not yet sent is sent now if the worker runs: leaving at once
    // gives the same working file as leaving a moment later.
    void dispose() override;

    // Where the working file "temp.pdf" of the current page stands, so that
    // the save screen never takes an older run's file for this page's:
    // Pending from this screen's "save_file" until the worker answers it,
    // Written once it has and a new file stands there, Failed when the answer
    // came but the write did not (an older file may still stand there); the
    // save screen sets None after moving the file.
    enum class WorkingFile { None, Pending, Written, Failed };
    static inline WorkingFile working_file = WorkingFile::None;

    // frontaliser refuses taller pages.
    static constexpr double MAX_PAGE_HEIGHT = 5000;

    // The page the corners enclose, drawn upright. When it would be too tall,
    // a copy of the photo scaled down just enough (corners with it) is
    // straightened instead; nothing when that fails too.
    static std::optional<Bitmap> straighten(const Bitmap& photo,
                                            const std::vector<Point2D>& corners);
    // The straightened page less its margin, levelled and turned upright.
    static Bitmap finish(const Bitmap& page);

    // Recognises the text of `page` and writes it as "temp.txt" in
    // "tessdata" under the save root, once.
    void ocr(const Bitmap& page, const std::vector<std::string>& codes = Config::ocr_languages());

    // The finished page, or the photo as it was when it could not be
    // straightened.
    const Bitmap& page() const { return *finie; }
    bool straightened() const { return straightened_; }

  private:
    void traite_photo();
    void enter_frame();
    void onTextRecognized(const QString& text);

    std::optional<Bitmap> finie;
    bool straightened_ = false;
    bool sent = false;
    Quad* quad = nullptr;
    Button* cancel = nullptr;
    Button* save = nullptr;
    QMetaObject::Connection frames;
    std::unique_ptr<Ocr> recognizer;
    QMetaObject::Connection recognized;
};
