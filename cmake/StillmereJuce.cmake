# JUCE 8 comes from Debian's juce source package, unpacked by scripts/setup.sh.
set(STILLMERE_JUCE_DIR "${CMAKE_SOURCE_DIR}/third_party/JUCE" CACHE PATH "Unpacked JUCE 8 source tree")
if(NOT EXISTS "${STILLMERE_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "JUCE is missing at ${STILLMERE_JUCE_DIR}: run scripts/setup.sh first")
endif()

# The VST3 wrapper must call our view hooks (patches/juce-view-diagnostics-hooks.patch),
# otherwise the plug-in would build and silently never write its view diagnostics log.
file(STRINGS "${STILLMERE_JUCE_DIR}/modules/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp"
     stillmere_view_hooks REGEX "stillmereViewAttachedHook")
if(NOT stillmere_view_hooks)
    message(FATAL_ERROR "JUCE at ${STILLMERE_JUCE_DIR} lacks the project's patches: run scripts/setup.sh")
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_subdirectory("${STILLMERE_JUCE_DIR}" JUCE EXCLUDE_FROM_ALL)

# Compiles a target against the shared-code library's headers and definitions without
# compiling JUCE a second time: the static library already carries the framework.
function(stillmere_use_shared_code target)
    target_link_libraries(${target} PRIVATE Stillmere)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Stillmere,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Stillmere,COMPILE_DEFINITIONS>)
endfunction()
