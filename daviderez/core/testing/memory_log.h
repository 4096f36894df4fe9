#pragma once
// A measurement log served from memory, for tests and fuzz targets
// (common/core/testing/memory_source.h).

#include "common/core/testing/memory_source.h"
#include "daviderez/core/measurement_log.h"

namespace daviderez::testing {

using MemoryLog = common::testing::MemorySource;

}  // namespace daviderez::testing
