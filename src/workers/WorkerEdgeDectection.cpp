/*
 * Fills a root's table with the shared corner-finding operation and leaves serving to the base
 * class.
 */
#include "workers/WorkerEdgeDectection.h"

#include "workers/WorkerFullOps.h"

WorkerEdgeDectection::WorkerEdgeDectection() {
    WorkerFullOps::addFindEdges(*this, false);
}
