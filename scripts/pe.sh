# Fields of a PE32 file's headers, for the scripts that sign and check the programs (sourced).
# The PE header's offset is at 0x3c; the optional header follows it 24 bytes in, and the data
# directory 96 bytes into that, 8 bytes an entry.

pe_u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
pe_u16() { od -An -tu2 -j"$2" -N2 "$1" | tr -d ' '; }
pe_header() { pe_u32 "$1" 60; }

# TimeDateStamp: the build's time stamp, in seconds since 1970.
pe_time_stamp() { pe_u32 "$1" $(($(pe_header "$1") + 8)); }

# DllCharacteristics: 0x40 ASLR (dynamic base), 0x100 DEP (NX compatible), ...
pe_dll_characteristics() { pe_u16 "$1" $(($(pe_header "$1") + 24 + 70)); }

# The size of data directory entry <n>: 4 the Authenticode signature, 5 the base relocations. 0: none.
#     pe_directory_size <file> <n>
pe_directory_size() { pe_u32 "$1" $(($(pe_header "$1") + 24 + 96 + 8 * $2 + 4)); }

pe_is_signed() { [ "$(pe_directory_size "$1" 4)" != 0 ]; }
