#pragma once

#include <string>

#include "platform/Bitmap.h"

// The document encoder: a first-in, first-out queue of bitmaps and texts to
// write as files ("pdf": a one-page A4 PDF, "jpg", "png", "txt"), served one
// at a time inside the call that queued the first of them. The queue is per
// execution context, so the background worker serves its own.
class QuorEncoder {
  public:
    // Queues the bitmap for savePath/filename.extension and, when the queue is
    // idle, serves it before returning. A failed write is logged and goes no
    // further; an encoding error reaches the caller, and later entries are
    // still served. A filename or extension that is not a plain file name (a
    // separator, "." or "..") is refused and logged.
    static void add_file(const Bitmap& bitmap, const std::string& savePath,
                         const std::string& filename, const std::string& extension = "png");
    // Queues the UTF-8 bytes of the text, as they are, for savePath/filename.txt.
    static void add_txt_file(const std::string& text, const std::string& savePath,
                             const std::string& filename);
};
