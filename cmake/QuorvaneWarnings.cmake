# Warnings for the project's own targets. They are always on; they are errors only with
# QUORVANE_WARNINGS_AS_ERRORS (off by default, so that a packager's flags or compiler do not break
# the build; on in the presets, so that our own builds stay clean).
option(QUORVANE_WARNINGS_AS_ERRORS "Treat the warnings of the project's own targets as errors" OFF)

# -Werror on `target` when warnings are errors.
function(quorvane_warnings_as_errors target)
  if(QUORVANE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The warning set of the project's own C++ targets.
function(quorvane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
  quorvane_warnings_as_errors(${target})
endfunction()
