# Installs the build into a scratch prefix and runs the installed tolflash there, which must find the
# installed plug-in, configuration tree, algorithm programs and chip files by itself.
# Arguments: BUILD_DIR, CONFIG, PREFIX (emptied first), TOOL (the installed tolflash, relative to PREFIX).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --config ${CONFIG}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# info identifies the chip through the plug-in; blank-check also runs an algorithm program.
foreach(command info blank-check)
    execute_process(COMMAND ${PREFIX}/${TOOL} ${command} --fresh --state ${PREFIX}/chip.state
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "installed tolflash ${command} failed (${result}):\n${output}")
    endif()
endforeach()
# tolsim is installed beside tolflash and starts there.
get_filename_component(tool_directory ${PREFIX}/${TOOL} DIRECTORY)
execute_process(COMMAND ${tool_directory}/tolsim${CMAKE_EXECUTABLE_SUFFIX} --help RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "installed tolsim --help failed (${result}):\n${output}")
endif()
