#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bitmap.h"

// Text recognition of a finished page with the app's one OCR engine
// (Main::tesseract), on a thread of its own so that the interface keeps
// running; the text comes back on the interface thread.
class Ocr : public QObject {
    Q_OBJECT
  public:
    explicit Ocr(QObject* parent = nullptr);
    // Waits for a recognition under way, which uses the engine.
    ~Ocr() override;

    // Every character of each distinct range that the language table gives
    // the codes, in the order met, end excluded, then the punctuation of the
    // settings store; UTF-8.
    static std::string whitelist(const std::vector<std::string>& codes);
    // The folder Tesseract 5 reads "<code>.traineddata" from: it takes the
    // data folder as given, without adding "tessdata" as older versions did.
    static std::string datapath();
    // Whether the data folder holds "<code>.traineddata" as a file.
    static bool hasData(const std::string& code);

    // Recognises the page in the codes' languages (joined by "+"). One
    // recognition at a time: a second call waits for the first to end.
    // Refused (logged, no text) when none of the codes has its data.
    void recognise(const Bitmap& page, const std::vector<std::string>& codes);

  signals:
    // The page's text; not sent when the engine could not start (logged).
    void status_recognized(const QString& text);

  private:
    void run(Bitmap page, std::string languages, std::string allowed);

    std::thread thread_;
};
