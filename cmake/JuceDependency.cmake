# JUCE comes from the system package unless a source tree is named; both define the same
# targets and juce_add_plugin, so the rest of the build does not care which one it got.
if (TAVOLIN_JUCE_SOURCE)
    add_subdirectory ("${TAVOLIN_JUCE_SOURCE}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
else()
    find_package (JUCE CONFIG REQUIRED)
endif()

file (STRINGS "${JUCE_MODULES_DIR}/juce_core/juce_core.h" tavolin_juce_version_line REGEX "^[ ]*version:")
string (REGEX MATCH "[0-9]+" tavolin_juce_major "${tavolin_juce_version_line}")

# The AAX category is Harmonic | Effect (0x2040); JUCE 8 spells the names without the prefix.
if (tavolin_juce_major LESS 8)
    set (TAVOLIN_AAX_CATEGORY ePlugInCategory_Harmonic ePlugInCategory_Effect)
else()
    set (TAVOLIN_AAX_CATEGORY Harmonic Effect)
endif()

# AAX and AU stay requested; JUCE builds only the formats the platform offers, so on
# Linux that is VST3 and the standalone app.
set (TAVOLIN_FORMATS AAX VST3 AU Standalone)


# Warnings for everything we compile: JUCE's recommended set, less g++ 12's dangling-pointer
# check, which fires on JUCE 7's own ListenerList iterator (a known false positive).
add_library (tavolin_warning_flags INTERFACE)
target_link_libraries (tavolin_warning_flags INTERFACE juce::juce_recommended_warning_flags)

if (CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options (tavolin_warning_flags INTERFACE -Wno-dangling-pointer)
endif()

# JUCE's recommended optimisation for each configuration, except that a Debug build may name its
# own in place of JUCE's -O0: the sanitized test build is a Debug build, for JUCE's assertions and
# leak detector, and stays lightly optimised so that its suites and fuzz targets run at a usable
# speed. The replacement is linked after JUCE's flags, so it comes later on the command line and
# wins.
set (TAVOLIN_DEBUG_OPTIMISATION "" CACHE STRING "Optimisation flag for the Debug configuration in place of JUCE's -O0, e.g. -O1 (empty: JUCE's)")

add_library (tavolin_debug_optimisation INTERFACE)

if (TAVOLIN_DEBUG_OPTIMISATION)
    target_compile_options (tavolin_debug_optimisation INTERFACE $<$<CONFIG:Debug>:${TAVOLIN_DEBUG_OPTIMISATION}>)
endif()

add_library (tavolin_config_flags INTERFACE)
target_link_libraries (tavolin_config_flags INTERFACE juce::juce_recommended_config_flags tavolin_debug_optimisation)
