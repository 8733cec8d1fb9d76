# Instrumented builds for the reliability checks. Everything compiled after this point gets the
# flags, JUCE's modules included, so the plug-in bundle and the hosts that load it match.
#
# TAVOLIN_SANITIZERS is handed to -fsanitize, e.g. "address,undefined" or "thread".
# TAVOLIN_BUILD_FUZZERS (clang only) adds libFuzzer's coverage hooks and the fuzz targets.

set (TAVOLIN_SANITIZERS "" CACHE STRING "Sanitizers to build with, as given to -fsanitize (empty: none)")
option (TAVOLIN_BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)

if (TAVOLIN_SANITIZERS)
    add_compile_options (-fsanitize=${TAVOLIN_SANITIZERS} -fno-omit-frame-pointer)
    add_link_options (-fsanitize=${TAVOLIN_SANITIZERS})

    # Undefined behaviour stops the run, like any other sanitizer report.
    if (TAVOLIN_SANITIZERS MATCHES "undefined")
        add_compile_options (-fno-sanitize-recover=undefined)
    endif()
endif()

if (TAVOLIN_BUILD_FUZZERS)
    if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message (FATAL_ERROR "The fuzz targets need clang's libFuzzer: configure with CMAKE_CXX_COMPILER=clang++")
    endif()

    add_compile_options (-fsanitize=fuzzer-no-link)
endif()

# clang puts its sanitizer runtimes into executables only: a sanitized plug-in module takes them
# from the instrumented process that loads it, so it may leave their symbols unresolved.
function (tavolin_allow_runtime_from_host target)
    if ((TAVOLIN_SANITIZERS OR TAVOLIN_BUILD_FUZZERS) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_link_options (${target} PRIVATE -Wl,-z,undefs)
    endif()
endfunction()
