# Run by CPack on the staged install tree before it packs it (CPACK_PRE_BUILD_SCRIPTS):
# CPack's own strip keeps the compiler's version notes (.comment, .note), which Debian's
# packaging tools remove from every binary and lintian points at.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
if(NOT programs)
    message(FATAL_ERROR "strip-notes: no programs in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program ${programs})
    execute_process(
        COMMAND ${CPACK_VARNEL_OBJCOPY} --remove-section=.comment --remove-section=.note ${program}
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
