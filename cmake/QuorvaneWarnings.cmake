# The warning set of the project's own C and C++ targets. The warnings are always on; they are
# errors with CMake's CMAKE_COMPILE_WARNING_AS_ERROR (off by default, so that a packager's flags or
# compiler do not break the build; on in the presets, so that our own builds stay clean).
function(quorvane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wformat=2
    -Wimplicit-fallthrough "$<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor;-Woverloaded-virtual>")
endfunction()
