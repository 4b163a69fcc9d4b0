/* libmdb reads a bank held in memory through fmemopen, which Windows lacks.
 * This one gives it a private temporary copy of the bytes instead: a file in
 * the user's temporary folder that no other program may open and that
 * Windows deletes when it is closed, or when the program ends however it
 * ends. The teacher's own file is never opened by libmdb. Read-only use
 * only, which is all the program asks of it. */
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

FILE *fmemopen(void *buf, size_t size, const char *mode)
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    (void)mode;
    if (length == 0 || length > MAX_PATH || !GetTempFileNameW(folder, L"tvn", 0, path))
        return NULL;
    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        DeleteFileW(path);
        return NULL;
    }
    const char *at = (const char *)buf;
    size_t left = size;
    while (left > 0) {
        const DWORD chunk = left > (1u << 24) ? (1u << 24) : (DWORD)left;
        DWORD written = 0;
        if (!WriteFile(h, at, chunk, &written, NULL) || written == 0) {
            CloseHandle(h);
            return NULL;
        }
        at += written;
        left -= written;
    }
    if (SetFilePointer(h, 0, NULL, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        CloseHandle(h);
        return NULL;
    }
    const int fd = _open_osfhandle((intptr_t)h, _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return NULL;
    }
    FILE *f = _fdopen(fd, "rb");
    if (!f)
        _close(fd);
    return f;
}
