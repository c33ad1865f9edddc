#pragma once

#include "workers/WorkerCommandBase.h"

// A worker root with "save_file" alone.
class WorkerSaveEncode : public WorkerCommandBase {
  public:
    WorkerSaveEncode();
};
