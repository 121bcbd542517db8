# Instruments the whole build (core library included) for libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer; included before src/.
# Every parallel step is handed to the workers, however small its grids, so
# that runs with several workers fuzz the cross-thread paths.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VORLAN_BUILD_FUZZERS needs clang (scripts/fuzz.sh picks one)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
add_compile_definitions(VORLAN_SPREAD_EVERY_STEP)
