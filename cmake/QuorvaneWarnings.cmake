# Warnings for the project's own targets (C++, and the launcher's C): on, and treated as errors,
# so the build stays clean.
function(quorvane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    "$<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor;-Woverloaded-virtual>"
    -Wformat=2 -Wimplicit-fallthrough -Werror)
endfunction()
