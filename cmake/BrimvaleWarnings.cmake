# One place for the project's warning policy; applied to the project's own targets only.
function(brimvale_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(BRIMVALE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
