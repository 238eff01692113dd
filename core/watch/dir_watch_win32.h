#pragma once

// What tests of the folder watch port may change: the system's extended read call, which older
// systems (and Wine) lack, and the process-wide memory of volumes whose extended records failed.

#include <windows.h>

#include <optional>

namespace vumo::core {

// ReadDirectoryChangesExW; MinGW's headers lack it, so the last argument (its information class)
// is a plain int.
using ReadDirectoryChangesExFn
    = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, BOOL, DWORD, LPDWORD, LPOVERLAPPED, LPOVERLAPPED_COMPLETION_ROUTINE, int);

// Uses `fn` in place of the system's call for watches started from now on (null: as if the system
// had none); nullopt goes back to the system's own.
void override_read_changes_ex_for_testing(std::optional<ReadDirectoryChangesExFn> fn);

// Forgets the volumes whose extended records proved unusable.
void forget_no_extended_record_volumes_for_testing();

} // namespace vumo::core
