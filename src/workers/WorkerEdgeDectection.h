#pragma once

#include "workers/WorkerCommandBase.h"

// A worker root with "find_edges" alone, run on the extractor's own settings.
class WorkerEdgeDectection : public WorkerCommandBase {
  public:
    WorkerEdgeDectection();
};
