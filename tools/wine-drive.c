/* Maps or unmaps a drive letter of the Wine prefix through Wine's mount manager, as Wine's own
   configuration tool does. A drive made by a bare link in dosdevices is unknown to a mount manager
   that is already running, so it has no volume name (GetVolumeNameForVolumeMountPointW fails);
   the test harness keeps Wine's services running for a whole run, so tests that need a drive with
   a volume of its own map it here.

   wine-drive LETTER UNIX_PATH   maps LETTER: to the Linux folder UNIX_PATH as a fixed drive
   wine-drive LETTER             removes LETTER: */
#include <windows.h>
#include <winioctl.h>
#include <ddk/mountmgr.h>

/* The request as Wine 8's mount manager reads it: the toolchain's header has an older, shorter
   form, which that mount manager refuses. */
struct wine_unix_drive {
    ULONG size;
    ULONG type;
    ULONG fs_type;
    DWORD serial;
    ULONGLONG unix_dev;
    WCHAR letter;
    USHORT mount_point_offset;
    USHORT device_offset;
    USHORT label_offset;
};

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3 || strlen(argv[1]) != 1) {
        fprintf(stderr, "usage: wine-drive LETTER [UNIX_PATH]\n");
        return 2;
    }
    const char *path = argc == 3 ? argv[2] : NULL;
    size_t const path_size = path ? strlen(path) + 1 : 0;
    size_t const size = sizeof(struct wine_unix_drive) + path_size;
    struct wine_unix_drive *drive = calloc(1, size);
    if (!drive)
        return 1;
    drive->size = (ULONG)size;
    drive->type = DRIVE_FIXED;
    drive->letter = (WCHAR)(argv[1][0] | 0x20);
    if (path) {
        drive->mount_point_offset = sizeof(*drive);
        memcpy((char *)drive + drive->mount_point_offset, path, path_size);
    }
    HANDLE manager = CreateFileW(MOUNTMGR_DOS_DEVICE_NAME, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (manager == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "wine-drive: no mount manager (error %lu)\n", GetLastError());
        free(drive);
        return 1;
    }
    DWORD returned = 0;
    BOOL const done = DeviceIoControl(manager, IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE, drive, (DWORD)size, NULL, 0,
                                      &returned, NULL);
    if (!done)
        fprintf(stderr, "wine-drive: the mount manager refused %c: (error %lu)\n", argv[1][0], GetLastError());
    CloseHandle(manager);
    free(drive);
    return done ? 0 : 1;
}
