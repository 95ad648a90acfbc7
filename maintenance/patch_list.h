// The installed qxFixes, in storage only memory bounds, kept for the run and reused by each build.
// When no memory can be had, AddPatchRecord leaves the list as it was and the build counts as failed.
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

// A new, empty last record; null, with the list unchanged, when the storage cannot grow.
[[nodiscard]] PatchRecord* AddPatchRecord(PatchList* list);

// Drops every record; the storage stays for the next build.
void ClearPatchList(PatchList* list);

// Frees the storage and leaves an empty list.
void FreePatchList(PatchList* list);

#endif
