# Our own sources build warning-free with these; the framework's sources keep their own flags.
function(stillmere_own_warnings)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
endfunction()
