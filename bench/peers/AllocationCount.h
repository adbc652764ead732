// Counts the allocations of the whole program (the engine is linked in), so that a benchmark
// can tell how many a frame makes.
#pragma once

#include <cstdint>

namespace kobu::peers {

uint64_t AllocationsSoFar();
// With KOBU_ALLOC_TRACE in the environment: while on, each allocation prints its call stack.
void TraceAllocations(bool on);

}  // namespace kobu::peers
