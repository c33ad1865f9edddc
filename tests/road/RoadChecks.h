#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/HttpTestServer.h"
#include "support/TestSupport.h"

// What the road leaves behind, read by outside tools: the filed PDF through
// qpdf and pdfimages, the analytics hits through the test server's log.
namespace RoadChecks {

struct Output {
    int code = -1;
    std::string text;  // standard output and error together
};

inline Output runTool(const QString& program, const QStringList& arguments, int timeoutMs = 60000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Output out;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        out.text = program.toStdString() + " did not finish";
        return out;
    }
    out.text = process.readAll().toStdString();
    out.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return out;
}

inline bool haveTool(const char* name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

inline void expectQpdfAccepts(const std::filesystem::path& pdf) {
    Output check = runTool("qpdf", {"--check", QString::fromStdString(pdf.string())});
    EXPECT_EQ(check.code, 0) << check.text;
}

// Every image of the file, in page order, as pdfimages writes them out.
inline std::vector<QImage> imagesOf(const std::filesystem::path& pdf) {
    TempDir out;
    Output extracted = runTool("pdfimages", {"-png", QString::fromStdString(pdf.string()),
                                             QString::fromStdString((out / "image").string())});
    EXPECT_EQ(extracted.code, 0) << extracted.text;
    std::vector<QImage> images;
    const QStringList names = QDir(QString::fromStdString(out.path().string()))
                                  .entryList({"*.png"}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        images.push_back(QImage(QString::fromStdString(out.path().string()) + "/" + name));
    return images;
}

// The one image of the PDF is `page`: its size, and the colour of a grid of
// its pixels (the image is stored without loss, so they match exactly).
inline void expectOneImageOfThePage(const std::filesystem::path& pdf, const QImage& page) {
    std::vector<QImage> images = imagesOf(pdf);
    ASSERT_EQ(images.size(), 1u) << pdf;
    const QImage& image = images.front();
    ASSERT_EQ(image.width(), page.width()) << pdf;
    ASSERT_EQ(image.height(), page.height()) << pdf;
    for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 5; ++gx) {
            const int x = (page.width() - 1) * gx / 4, y = (page.height() - 1) * gy / 4;
            EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, page.pixel(x, y) & 0xFFFFFF)
                << "pixel (" << x << ", " << y << ") of " << pdf;
        }
}

// Why the worker's encoder could not write the working file, as the debug
// log tells it; empty when the log tells of no such failure.
inline std::string whyTheWorkingFileFailed(const std::string& log) {
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object() || !entry.contains("save failed")) continue;
        const auto& file = entry["save failed"];
        const auto& error = entry.value("error", nlohmann::json());
        if (file.is_string() && file.get<std::string>().ends_with("/temp.pdf") && error.is_string())
            return error.get<std::string>();
    }
    return {};
}

// One analytics hit: its fields, decoded.
using Hit = std::map<std::string, std::string>;

inline std::vector<Hit> hitsOf(const HttpTestServer& server) {
    std::vector<Hit> hits;
    for (const HttpTestServer::Request& request : server.requests()) {
        QUrl url("http://host" + QString::fromStdString(request.target));
        if (url.path() != "/collect") continue;
        Hit hit;
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            hit[key.toStdString()] = value.toStdString();
        hits.push_back(std::move(hit));
    }
    return hits;
}

// The screens named by the screen views, in the order they arrived.
inline std::vector<std::string> screenViews(const HttpTestServer& server) {
    std::vector<std::string> screens;
    for (Hit& hit : hitsOf(server))
        if (hit["t"] == "screenview") screens.push_back(hit["cd"]);
    return screens;
}

inline bool sawSaveEvent(const HttpTestServer& server, const std::string& categoryPath) {
    for (Hit& hit : hitsOf(server))
        if (hit["t"] == "event" && hit["ec"] == "save" && hit["ea"] == "category" &&
            hit["el"] == categoryPath)
            return true;
    return false;
}

}  // namespace RoadChecks
