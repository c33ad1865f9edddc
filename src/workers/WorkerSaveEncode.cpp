/*
 * Fills a root's table with the shared page-saving operation and leaves serving to the base class.
 */
#include "workers/WorkerSaveEncode.h"

#include "workers/WorkerFullOps.h"

WorkerSaveEncode::WorkerSaveEncode() {
    WorkerFullOps::addSaveFile(*this);
}
