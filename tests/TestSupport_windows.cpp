// The test support that differs between systems, for Windows.

#include "TestSupport.h"

#include "startup/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QUuid>

#include <windows.h>

#include <aclapi.h>
#include <cstring>
#include <map>
#include <psapi.h>
#include <vector>

namespace {
std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// What a deny rule on a folder takes from this user: adding files and
// folders to it, and removing or renaming what it holds.
constexpr DWORD kFolderChanges = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;

bool setFolderRule(const std::wstring& path, bool deny)
{
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    EXPLICIT_ACCESS_W rule{};
    wchar_t user[] = L"CURRENT_USER";
    // Revoking drops every explicit rule for the user: a fresh temporary
    // folder has only inherited ones.
    BuildExplicitAccessWithNameW(&rule, user, kFolderChanges, deny ? DENY_ACCESS : REVOKE_ACCESS, NO_INHERITANCE);
    PACL changed = nullptr;
    bool done = SetEntriesInAclW(1, &rule, current, &changed) == ERROR_SUCCESS;
    if (done)
        done = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                     nullptr, nullptr, changed, nullptr) == ERROR_SUCCESS;
    LocalFree(changed);
    LocalFree(descriptor);
    return done;
}

// Whether a folder refuses a new entry; a probe that got in is taken out.
bool folderRefusesEntries(const std::wstring& path)
{
    const std::wstring probe = path + L"\\" + QUuid::createUuid().toString(QUuid::Id128).toStdWString();
    if (!CreateDirectoryW(probe.c_str(), nullptr))
        return true;
    RemoveDirectoryW(probe.c_str());
    return false;
}

// Files kept from change by a handle of this process that shares neither
// writing nor deleting, where the read-only attribute did not hold them.
std::map<std::wstring, HANDLE>& heldFiles()
{
    static std::map<std::wstring, HANDLE> held;
    return held;
}

bool fileRefusesWriting(const std::wstring& path)
{
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(handle);
    return false;
}
} // namespace

bool setImmutable(const QString& path, bool on)
{
    const std::wstring name = native(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        if (!setFolderRule(name, on))
            return false;
        if (on && !folderRefusesEntries(name)) {
            setFolderRule(name, false);
            return false;
        }
        return true;
    }
    if (!on) {
        const auto held = heldFiles().find(name);
        if (held != heldFiles().end()) {
            CloseHandle(held->second);
            heldFiles().erase(held);
        }
        return SetFileAttributesW(name.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    }
    if (!SetFileAttributesW(name.c_str(), attributes | FILE_ATTRIBUTE_READONLY))
        return false;
    if (fileRefusesWriting(name))
        return true;
    // Wine lets root write a read-only file; what another program holds
    // open without sharing, Wine refuses too.
    SetFileAttributesW(name.c_str(), attributes);
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    heldFiles()[name] = handle;
    return true;
}

bool folderPermissionsHold()
{
    return false;
}

namespace {
// Suspends or resumes every thread of a process at once, as the task
// manager and debuggers do; ntdll has it, the documented API does not.
bool suspendOrResume(qint64 pid, const char* function)
{
    using Call = LONG(NTAPI*)(HANDLE);
    const auto call =
        reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), function)));
    if (!call || pid <= 0)
        return false;
    const HANDLE process = OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, DWORD(pid));
    if (!process)
        return false;
    const bool done = call(process) >= 0;
    CloseHandle(process);
    return done;
}
} // namespace

bool stopProcess(qint64 pid)
{
    return suspendOrResume(pid, "NtSuspendProcess");
}

bool continueProcess(qint64 pid)
{
    return suspendOrResume(pid, "NtResumeProcess");
}

struct SilentHolder::Platform {
    std::unique_ptr<QLockFile> lock;
    QLocalServer server;
    std::vector<std::unique_ptr<QLocalSocket>> callers;
};

SilentHolder::SilentHolder(const QString& key, Kind kind) : m_platform(std::make_unique<Platform>())
{
    Platform& p = *m_platform;
    p.lock = std::make_unique<QLockFile>(SingleInstance::placeFor(key) + QStringLiteral(".lock"));
    p.lock->setStaleLockTime(0);
    m_ready = p.lock->tryLock(0);
    if (!m_ready || kind == Kind::LockOnly)
        return;
    // Nothing here takes the server's calls: they wait unanswered.
    p.server.setSocketOptions(QLocalServer::UserAccessOption);
    m_ready = p.server.listen(key);
    // Without this thread's events the server opens no further pipe
    // instance for callers after the first: a caller then finds it busy.
    while (m_ready && kind == Kind::FullQueue) {
        auto caller = std::make_unique<QLocalSocket>();
        caller->connectToServer(key);
        if (!caller->waitForConnected(500)) {
            m_ready = !p.callers.empty();
            break;
        }
        p.callers.push_back(std::move(caller));
        if (p.callers.size() > 64) {
            m_ready = false;
            break;
        }
    }
}

SilentHolder::~SilentHolder() = default;

struct StalledCaller::Platform {
    QLocalSocket socket;
};

StalledCaller::StalledCaller(const QString& key, const QByteArray& sent) : m_platform(std::make_unique<Platform>())
{
    QLocalSocket& socket = m_platform->socket;
    socket.connectToServer(key);
    m_connected = socket.waitForConnected(5000) && socket.write(sent) == sent.size();
    socket.waitForBytesWritten(5000);
}

StalledCaller::~StalledCaller() = default;

bool makeFolderLink(const QString& target, const QString& link)
{
    // A junction: its reparse data names the target twice, as the system
    // reads it (\??\C:\...) and as it is shown, each ending in a NUL.
    const std::wstring shown = native(QDir(target).absolutePath());
    const std::wstring read = L"\\??\\" + shown;
    const WORD readBytes = WORD(read.size() * sizeof(wchar_t));
    const WORD shownBytes = WORD(shown.size() * sizeof(wchar_t));
    const WORD pathBytes = WORD(readBytes + shownBytes + 2 * sizeof(wchar_t));
    constexpr WORD kOffsetsBytes = 4 * sizeof(WORD);
    constexpr DWORD kHeaderBytes = sizeof(DWORD) + 2 * sizeof(WORD);
    std::vector<char> buffer(kHeaderBytes + kOffsetsBytes + pathBytes, 0);
    char* at = buffer.data();
    const auto put = [&at](const void* value, size_t size) {
        std::memcpy(at, value, size);
        at += size;
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    const WORD dataBytes = WORD(kOffsetsBytes + pathBytes);
    const WORD reserved = 0;
    const WORD shownOffset = WORD(readBytes + sizeof(wchar_t));
    const WORD readOffset = 0;
    put(&tag, sizeof tag);
    put(&dataBytes, sizeof dataBytes);
    put(&reserved, sizeof reserved);
    put(&readOffset, sizeof readOffset);
    put(&readBytes, sizeof readBytes);
    put(&shownOffset, sizeof shownOffset);
    put(&shownBytes, sizeof shownBytes);
    put(read.c_str(), readBytes + sizeof(wchar_t));
    put(shown.c_str(), shownBytes + sizeof(wchar_t));

    const std::wstring path = native(link);
    if (!CreateDirectoryW(path.c_str(), nullptr))
        return false;
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD returned = 0;
    const bool set =
        handle != INVALID_HANDLE_VALUE && DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                                          DWORD(buffer.size()), nullptr, 0, &returned, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    if (set && QFileInfo(link).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return true;
    RemoveDirectoryW(path.c_str());
    return false;
}

bool limitFileSize(qint64)
{
    return false;
}

qint64 peakResidentKB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return qint64(counters.PeakWorkingSetSize / 1024);
}

void resetPeakResident()
{
    // Windows keeps the peak for the life of the process.
}

// Windows keeps no pipe or device among a folder's files; a device's name
// (\\.\NUL) reads as a missing file, which the row "missing" covers.
QList<SpecialFile> specialFiles()
{
    return {};
}

bool makeSpecialFile(const QString&, QString*)
{
    return false;
}

bool pipeHadReader(const QString&)
{
    return false;
}

bool pipeHadWriter(const QString&)
{
    return false;
}

QList<SystemErrorRow> systemErrorRows()
{
    return {
        {"ERROR_DISK_FULL", ERROR_DISK_FULL, QStringLiteral("磁盘已满")},
        {"ERROR_HANDLE_DISK_FULL", ERROR_HANDLE_DISK_FULL, QStringLiteral("磁盘已满")},
        {"ERROR_WRITE_PROTECT: a locked stick", ERROR_WRITE_PROTECT, QStringLiteral("磁盘是只读的")},
        {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED, QStringLiteral("没有权限")},
        {"ERROR_SHARING_VIOLATION: a spreadsheet holds it", ERROR_SHARING_VIOLATION,
         QStringLiteral("文件正被别的程序打开")},
        {"ERROR_LOCK_VIOLATION", ERROR_LOCK_VIOLATION, QStringLiteral("文件正被别的程序打开")},
        {"ERROR_FILE_NOT_FOUND", ERROR_FILE_NOT_FOUND, QStringLiteral("找不到文件或文件夹")},
        {"ERROR_PATH_NOT_FOUND", ERROR_PATH_NOT_FOUND, QStringLiteral("找不到文件或文件夹")},
        {"ERROR_FILE_TOO_LARGE", ERROR_FILE_TOO_LARGE, QStringLiteral("文件太大，磁盘放不下")},
        {"ERROR_FILENAME_EXCED_RANGE", ERROR_FILENAME_EXCED_RANGE, QStringLiteral("文件名太长")},
        {"ERROR_NOT_READY: a stick pulled out", ERROR_NOT_READY, QStringLiteral("磁盘读写出错，可能已被拔出")},
        {"an error of no file's", ERROR_INVALID_WINDOW_HANDLE, QStringLiteral("系统拒绝了操作")},
    };
}
