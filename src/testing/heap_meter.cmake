# Links `target` with the core's allocations counted (heap_meter.hpp): the
# C library calls of the code linked into it statically go through counting
# wrappers. Test and fuzz executables only; never the module.
set(VORLAN_HEAP_METER_SOURCE "${CMAKE_CURRENT_LIST_DIR}/heap_meter.cpp")
function(vorlan_count_heap target)
  target_sources(${target} PRIVATE "${VORLAN_HEAP_METER_SOURCE}")
  # The last two: vorlan::grid_buffer::allocate and release.
  foreach(symbol malloc calloc realloc aligned_alloc posix_memalign free
          _ZN6vorlan11grid_buffer8allocateEm _ZN6vorlan11grid_buffer7releaseEPv)
    target_link_options(${target} PRIVATE "LINKER:--wrap=${symbol}")
  endforeach()
endfunction()
