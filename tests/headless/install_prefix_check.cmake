# cmake --install into a prefix of its own: the unit it writes starts the program installed
# under that prefix, and the manual page and the package's documents come along.
#   cmake -DBUILD=<build folder> -DPREFIX=<empty folder> -P install_prefix_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component leitwerk
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${PREFIX} failed: ${installed}")
endif()
set(unit ${PREFIX}/lib/systemd/system/leitwerk.service)
file(STRINGS ${unit} exec_start REGEX "^ExecStart=")
set(want "ExecStart=${PREFIX}/bin/leitwerk --ohne-fenster --config /etc/leitwerk --daten /var/lib/leitwerk")
if(NOT exec_start STREQUAL want)
    message(FATAL_ERROR "${unit}: '${exec_start}', expected '${want}'")
endif()
foreach(path bin/leitwerk share/man/man1/leitwerk.1.gz share/doc/leitwerk/copyright
        share/doc/leitwerk/changelog.Debian.gz)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "${PREFIX}/${path} was not installed")
    endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
