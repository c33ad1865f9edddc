#pragma once

#include "interfaces/screens/BaseScreen.h"

// The processing screen: the straightened, levelled page.
class TraitePhoto : public BaseScreen {
    Q_OBJECT
  public:
    TraitePhoto();

    // Where the working file "temp.pdf" of the current page stands, so that
    // the save screen never takes an older run's file for this page's:
    // Pending from this screen's "save_file" until the worker answers it,
    // Written once it has; the save screen sets None after moving the file.
    enum class WorkingFile { None, Pending, Written };
    static inline WorkingFile working_file = WorkingFile::None;
};
