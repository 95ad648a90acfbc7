#!/bin/sh
# Runs a link command with SOURCE_DATE_EPOCH taken from the file that cmake/source-date-epoch.cmake
# keeps, so that the linker writes that time, not the time of the build, into the PE header.
#     link-with-source-date.sh <epoch file> <link command...>
epoch_file=$1
shift
SOURCE_DATE_EPOCH=$(cat "$epoch_file") || exit 1
export SOURCE_DATE_EPOCH
exec "$@"
