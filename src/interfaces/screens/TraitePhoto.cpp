#include "interfaces/screens/TraitePhoto.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>

#include "Main.h"
#include "file/Explorateur.h"
#include "file/QuorEncoder.h"
#include "file/Trace.h"
#include "imaging/BmdTools.h"
#include "imaging/ExtractionCarte.h"
#include "imaging/Leveler.h"
#include "interfaces/screens/Ocr.h"
#include "interfaces/screens/PhotoTexture.h"
#include "interfaces/widgets/Button.h"
#include "interfaces/widgets/Quad.h"
#include "platform/FrameClock.h"
#include "statiques/MaterialDesignIcons.h"
#include "workers/WorkerFullOps.h"
#include "workers/WorkerManager.h"
#include "workers/WorkerMessages.h"

namespace {

double distance(Point2D a, Point2D b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Tells one file at a path from another: the encoder writes a new file and
// renames it over the old one, so a write that went through changes it.
using FileStamp = std::tuple<dev_t, ino_t, long long, long long, off_t>;

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return std::nullopt;
    return FileStamp{s.st_dev, s.st_ino, s.st_mtim.tv_sec, s.st_mtim.tv_nsec, s.st_size};
}

}  // namespace

TraitePhoto::TraitePhoto() {
    quad = add(new Quad);
    cancel = add(Main::button_nav(MaterialDesignIcons::cancel.texture(), "Camera", 15, 20, 88));
    cancel->setObjectName("cancel");
    save = add(Main::button_nav(MaterialDesignIcons::content_save.texture(), "Save", 15, 80, 88));
    save->setObjectName("save");
    traite_photo();
}

TraitePhoto::~TraitePhoto() = default;

void TraitePhoto::dispose() {
    if (straightened_ && !sent) enter_frame();
    disconnect(frames);
}

std::optional<Bitmap> TraitePhoto::straighten(const Bitmap& photo,
                                              const std::vector<Point2D>& corners) {
    if (auto page = ExtractionCarte::frontaliser(photo, corners)) return page;
    if (corners.size() < 4) return std::nullopt;

    // The height frontaliser would give; only a page too tall is worth a retry.
    const double W = std::max(photo.width, photo.height);
    const double A = (distance(corners[0], corners[1]) + distance(corners[2], corners[3])) / 2;
    const double B = (distance(corners[0], corners[3]) + distance(corners[2], corners[1])) / 2;
    const double H = W / A * B;
    if (!(H > MAX_PAGE_HEIGHT) || !std::isfinite(H)) return std::nullopt;

    // Whole sides round the factor down a little per axis; a hair below the
    // limit keeps the scaled page's height under it.
    const double f = (MAX_PAGE_HEIGHT - 1) / H;
    const int w = int(photo.width * f), h = int(photo.height * f);
    if (w < 1 || h < 1) return std::nullopt;
    const Bitmap smaller = BmdTools::rescaleXY(photo, w, h);
    const double fx = double(w) / photo.width, fy = double(h) / photo.height;
    std::vector<Point2D> scaled;
    for (std::size_t i = 0; i < 4; ++i)
        scaled.push_back({corners[i].x * fx, corners[i].y * fy});
    return ExtractionCarte::frontaliser(smaller, scaled);
}

Bitmap TraitePhoto::finish(const Bitmap& page) {
    const int m = page.width / 70;
    const Bitmap cropped = BmdTools::crop(page, m, m, m, m);
    Leveler leveler;
    const Bitmap levelled = leveler.apply(cropped);
    return BmdTools::rotate(levelled);
}

void TraitePhoto::traite_photo() {
    const std::vector<Point2D>& corners = Main::points;
    if (Main::photo) {
        try {
            if (auto page = straighten(*Main::photo, corners)) {
                finie = finish(*page);
                straightened_ = true;
            }
        } catch (const std::exception& e) {
            Trace::out(std::string("processing failed: ") + e.what());
        }
        if (!finie) finie = *Main::photo;
    }
    if (!straightened_) {
        // Nothing worth filing: the photo as it was, and only the way back.
        delete save;
        save = nullptr;
        Trace::out("the page could not be straightened");
    }
    if (!finie) return;

    // A page much taller than wide would run under the bottom bar: shrunk
    // then, proportions kept, about the same centre line, to end above it.
    double wPercent = 90, hPercent = 50.0 * finie->height / finie->width;
    const double room = 100 * Main::realGeometry(cancel).top() / Main::_stageHeight - 5;
    if (hPercent > room && room > 0) {
        wPercent *= room / hPercent;
        hPercent = room;
    }
    Main::setCoords(quad, 50 - wPercent / 2, 5, wPercent, hPercent);
    quad->setTexture(PhotoTexture::make(*finie, Main::realGeometry(quad).size()));
    if (straightened_) {
        frames =
            connect(&FrameClock::instance(), &FrameClock::frame, this, &TraitePhoto::enter_frame);
    }
}

void TraitePhoto::enter_frame() {
    if (sent || !Main::worker || Main::worker->state() != WorkerState::Running) return;
    sent = true;
    disconnect(frames);
    nlohmann::json arguments = PixelBuffer::fromBitmap(*finie);
    const std::string folder = Main::explorer ? Main::explorer->reset() : Config::SAVE_PATH();
    arguments.push_back(folder);
    // The answer comes also when the write failed; only a file other than
    // the one standing there now holds this page.
    const std::string temp = folder + "/temp.pdf";
    const std::optional<FileStamp> older = stampOf(temp);
    working_file = WorkingFile::Pending;
    // Progress means nothing here; the answer settles the working file, also
    // once the screen is gone, since the save screen relies on it.
    Main::worker->command(
        WorkerFullOps::SAVE_FILE, [](double) {},
        [temp, older](const nlohmann::json&) {
            const std::optional<FileStamp> now = stampOf(temp);
            working_file = now && now != older ? WorkingFile::Written : WorkingFile::Failed;
        },
        arguments);
}

void TraitePhoto::ocr(const Bitmap& page, const std::vector<std::string>& codes) {
    if (!recognizer) recognizer = std::make_unique<Ocr>();
    disconnect(recognized);
    recognized =
        connect(recognizer.get(), &Ocr::status_recognized, this, &TraitePhoto::onTextRecognized);
    recognizer->recognise(page, codes);
}

void TraitePhoto::onTextRecognized(const QString& text) {
    disconnect(recognized);
    QuorEncoder::add_txt_file(text.toStdString(), Config::SAVE_PATH() + "/tessdata", "temp");
}
