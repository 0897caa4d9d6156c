# libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer. Every target defined
# after this point is instrumented, so the framework's sources compiled into the shared-code
# library are checked together with our own; a sanitizer report ends the run like a crash.
option(STILLMERE_FUZZ "Build the fuzz targets with libFuzzer and sanitizers (clang only)" OFF)

if(STILLMERE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "STILLMERE_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    set(STILLMERE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(-fsanitize=fuzzer-no-link ${STILLMERE_SANITIZER_FLAGS}
                        -fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/FrameworkUndefinedBehaviour.ignorelist)
    add_link_options(${STILLMERE_SANITIZER_FLAGS})
endif()
