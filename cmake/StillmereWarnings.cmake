# Our own sources build warning-free with these; the framework's sources keep their own flags.
function(stillmere_own_warnings)
    if(MSVC)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS /W4)
    else()
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -Wall -Wextra)
    endif()
endfunction()

# The stages' arithmetic is fixed to the last bit, so no compiler may fuse a multiply and an add.
function(stillmere_exact_arithmetic)
    if(MSVC)
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS /fp:precise)
    else()
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off)
    endif()
endfunction()
