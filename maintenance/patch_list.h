// The list of installed qxFixes: as many records as the registry holds, in storage that grows as
// records are added. Only memory bounds it.
//
// The driver owns one list for the whole run, starts it with InitPatchList and frees it with
// FreePatchList; every build empties it and adds its records again, so the storage of one build is
// reused by the next. When no memory can be had for another record, AddPatchRecord says so and
// leaves the list as it was: the build that asked for it then counts as failed (see GetPatchInfo).
#ifndef MAINTENANCE_PATCH_LIST_H
#define MAINTENANCE_PATCH_LIST_H

#include "maintenance/patch_record.h"

struct PatchList {
    PatchRecord* records; // capacity records, of which the first count are in use; null when none
    int count;
    int capacity;
};

// An empty list that holds no memory.
void InitPatchList(PatchList* list);

// Adds one record at the end, with every field empty, and returns it. Returns null, with the list
// unchanged, when the storage is full and cannot grow.
[[nodiscard]] PatchRecord* AddPatchRecord(PatchList* list);

// Drops every record; the storage stays for the next build.
void ClearPatchList(PatchList* list);

// Frees the storage and leaves an empty list.
void FreePatchList(PatchList* list);

#endif
