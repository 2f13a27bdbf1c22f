# Run by CPack on its staging folder before the Debian package is made:
# Debian wants manual pages compressed with gzip -9n (no name, no time stamp),
# and the install rules put them in plain, as `make install` usually does.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${files})
  if(file MATCHES "/share/man/" AND NOT file MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
