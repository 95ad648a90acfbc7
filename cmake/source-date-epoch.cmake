# Keeps the file OUTPUT holding the time stamp that the programs' PE headers carry, in seconds since
# 1970: SOURCE_DATE_EPOCH when the build's environment sets it, else the time of the last commit of
# SOURCE_DIR, else 0 (a tree without its git history). The build runs this before every link and the
# programs depend on the file, so a new commit relinks them with its time while an unchanged one
# leaves them alone.
#     cmake -DSOURCE_DIR=<source tree> -DOUTPUT=<file> -P source-date-epoch.cmake
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(NOT epoch MATCHES "^[0-9]+$")
        message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not '${epoch}'")
    endif()
else()
    set(epoch 0)
    # Only the history of this tree counts, not that of a repository the tree happens to lie in.
    execute_process(COMMAND git rev-parse --show-toplevel WORKING_DIRECTORY ${SOURCE_DIR}
                    OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${SOURCE_DIR}" source)
        if(top STREQUAL source)
            execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${SOURCE_DIR}
                            OUTPUT_VARIABLE committed RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE
                            ERROR_QUIET)
            if(NOT failed AND committed MATCHES "^[0-9]+$")
                set(epoch ${committed})
            endif()
        endif()
    endif()
endif()
file(WRITE "${OUTPUT}.new" "${epoch}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
