# STILLMERE_SANITIZER=thread or address instruments everything this project compiles (the
# plug-in with the framework's modules, the tests, the benchmark), so that a data race or a
# memory fault anywhere on the audio path is reported. ThreadSanitizer needs the framework
# instrumented too, or it reports the framework's own synchronisation as races.
set(STILLMERE_SANITIZER "" CACHE STRING "Build instrumented with a sanitizer: thread, address or empty")
set_property(CACHE STILLMERE_SANITIZER PROPERTY STRINGS "" thread address)

if(STILLMERE_SANITIZER)
    if(NOT STILLMERE_SANITIZER MATCHES "^(thread|address)$")
        message(FATAL_ERROR "STILLMERE_SANITIZER must be thread or address, not ${STILLMERE_SANITIZER}")
    endif()
    if(MSVC)
        message(FATAL_ERROR "STILLMERE_SANITIZER is for GCC and Clang builds")
    endif()
    add_compile_options(-fsanitize=${STILLMERE_SANITIZER} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${STILLMERE_SANITIZER})
endif()

set(STILLMERE_TSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/../tests/tsan.supp")

# Registers every case of a gtest binary with ctest, listed when ctest runs so that listing
# needs no display at build time; under ThreadSanitizer each case gets the suppressions for
# reports that come from the framework's own code. Further arguments (TEST_FILTER) go to
# gtest_discover_tests.
function(stillmere_discover_tests target)
    if(STILLMERE_SANITIZER STREQUAL "thread")
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${ARGN}
            PROPERTIES ENVIRONMENT "TSAN_OPTIONS=suppressions=${STILLMERE_TSAN_SUPPRESSIONS}")
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST ${ARGN})
    endif()
endfunction()
