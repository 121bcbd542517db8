// The process-wide worker pool and the order-keeping, first-error parallel
// steps built on it, all of it; callers that use one piece include that one
// from pool/. Workers never touch Python objects.
#pragma once

#include "pool/commit_in_order.hpp"
#include "pool/for_each_index.hpp"
#include "pool/freed_memory.hpp"
#include "pool/map_index.hpp"
#include "pool/rerun_in_order.hpp"
#include "pool/spread.hpp"
#include "pool/thread_count.hpp"
