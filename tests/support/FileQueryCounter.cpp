/*
 * Stands in front of the C library's attribute, access and open calls, so that a test can tell how
 * often its own thread asked about or opened a preset file. Each replacement hands its path to
 * noteAttributeLook or noteOpen, which raise a thread-local counter when counting is on and the
 * name fits, and then returns what the real function answers. A ScopedFileQueryCount switches
 * counting on for its thread, remembers where the counters stood and reports the difference. Where
 * counting is unavailable, the second half keeps the same interface and reports zeros.
 */
#include "tests/support/FileQueryCounter.h"
#include "tests/support/NextSymbol.h"

// No system header that declares the replaced functions is included here: with large-file names
// they would be renamed, and the replacements must carry the C library's own names.
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <dlfcn.h>

#if VORTISANE_COUNTING_AVAILABLE

using vortisane::testing::nextSymbol;

namespace
{
// These three belong to the calling thread, so they need no lock or atomic, and what other threads
// open in the meantime stays out of the counts.
__thread bool countingThisThread __attribute__ ((tls_model ("initial-exec"))) = false;
__thread uint64_t attributeLooksThisThread __attribute__ ((tls_model ("initial-exec"))) = 0;
__thread uint64_t opensThisThread __attribute__ ((tls_model ("initial-exec"))) = 0;

// Linux's flags (the same on every architecture the program is built for).
constexpr int createFlag = 0100;
// modeArgument demands both bits, so flags that hold just one of them are not taken for a call
// that brings a mode.
constexpr int temporaryFileFlag = 020000000 | 0200000;

// Compares the last ten characters with the extension, folding ASCII capitals. "A.VORTISANE" has
// eleven, so the comparison starts at index 1 and succeeds; "a.vortisane.bak" fails. Length and
// case are worked out by hand, so no C library function is called from inside a replaced one.
bool namesPresetFile (const char* path) noexcept
{
    // A null path is not counted, but the replacement still passes it on and returns the C
    // library's own answer.
    if (path == nullptr)
        return false;

    constexpr char extension[] = ".vortisane";
    constexpr size_t extensionLength = sizeof (extension) - 1;
    size_t length = 0;

    while (path[length] != 0)
        ++length;

    if (length < extensionLength)
        return false;

    for (size_t i = 0; i < extensionLength; ++i)
    {
        auto c = path[length - extensionLength + i];

        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

        if (c != extension[i])
            return false;
    }

    return true;
}

// The flag comes first, so a thread that is not counting skips the reading of the path. The
// attempt is counted before its result is known: a look at a file that does not exist counts too.
inline void noteAttributeLook (const char* path) noexcept
{
    if (countingThisThread && namesPresetFile (path))
        ++attributeLooksThisThread;
}

inline void noteOpen (const char* path) noexcept
{
    if (countingThisThread && namesPresetFile (path))
        ++opensThisThread;
}

// Reads the mode only when the flags say the caller passed one, since reading an absent variadic
// argument is undefined. Flags 0101 contain createFlag, so the mode is read; flags 0 give a mode
// of 0, which the C library ignores. After this call the caller may only end its va_list, not read
// from it.
unsigned int modeArgument (int flags, va_list arguments) noexcept
{
    return (flags & createFlag) != 0 || (flags & temporaryFileFlag) == temporaryFileFlag ? va_arg (arguments, unsigned int) : 0u;
}

using AttributeLook = int (*) (const char*, void*);
using AttributeLookAt = int (*) (int, const char*, void*, int);
using AccessCheck = int (*) (const char*, int);
using AccessCheckAt = int (*) (int, const char*, int, int);
using ExtendedLook = int (*) (int, const char*, int, unsigned int, void*);
using Open = int (*) (const char*, int, ...);
using OpenAt = int (*) (int, const char*, int, ...);
using CheckedOpen = int (*) (const char*, int);
} // namespace

// Each replacement counts, then calls the C library's function of its own name.
extern "C"
{
    int stat (const char* path, void* info)
    {
        static std::atomic<AttributeLook> slot { nullptr };
        noteAttributeLook (path);
        return nextSymbol (slot, "stat") (path, info);
    }

    int stat64 (const char* path, void* info)
    {
        static std::atomic<AttributeLook> slot { nullptr };
        noteAttributeLook (path);
        return nextSymbol (slot, "stat64") (path, info);
    }

    int lstat (const char* path, void* info)
    {
        static std::atomic<AttributeLook> slot { nullptr };
        noteAttributeLook (path);
        return nextSymbol (slot, "lstat") (path, info);
    }

    int lstat64 (const char* path, void* info)
    {
        static std::atomic<AttributeLook> slot { nullptr };
        noteAttributeLook (path);
        return nextSymbol (slot, "lstat64") (path, info);
    }

    // Only the text of the path is tested; the folder it is relative to plays no part in the
    // count.
    int fstatat (int folder, const char* path, void* info, int flags)
    {
        static std::atomic<AttributeLookAt> slot { nullptr };
        noteAttributeLook (path);
        return nextSymbol (slot, "fstatat") (folder, path, info, flags);
    }

    int fstatat64 (int folder, const char* path, void* info, int flags)
    {
        static std::atomic<AttributeLookAt> slot { nullptr };
        noteAttributeLook (path);
        return nextSymbol (slot, "fstatat64") (folder, path, info, flags);
    }

    int statx (int folder, const char* path, int flags, unsigned int mask, void* info)
    {
        static std::atomic<ExtendedLook> slot { nullptr };
        noteAttributeLook (path);
        return nextSymbol (slot, "statx") (folder, path, flags, mask, info);
    }

    int access (const char* path, int mode)
    {
        static std::atomic<AccessCheck> slot { nullptr };
        noteAttributeLook (path);
        return nextSymbol (slot, "access") (path, mode);
    }

    int faccessat (int folder, const char* path, int mode, int flags)
    {
        static std::atomic<AccessCheckAt> slot { nullptr };
        noteAttributeLook (path);
        return nextSymbol (slot, "faccessat") (folder, path, mode, flags);
    }

    int open (const char* path, int flags, ...)
    {
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeArgument (flags, arguments);
        va_end (arguments);
        static std::atomic<Open> slot { nullptr };
        noteOpen (path);
        return nextSymbol (slot, "open") (path, flags, mode);
    }

    int open64 (const char* path, int flags, ...)
    {
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeArgument (flags, arguments);
        va_end (arguments);
        static std::atomic<Open> slot { nullptr };
        noteOpen (path);
        return nextSymbol (slot, "open64") (path, flags, mode);
    }

    int openat (int folder, const char* path, int flags, ...)
    {
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeArgument (flags, arguments);
        va_end (arguments);
        static std::atomic<OpenAt> slot { nullptr };
        noteOpen (path);
        return nextSymbol (slot, "openat") (folder, path, flags, mode);
    }

    int openat64 (int folder, const char* path, int flags, ...)
    {
        va_list arguments;
        va_start (arguments, flags);
        const auto mode = modeArgument (flags, arguments);
        va_end (arguments);
        static std::atomic<OpenAt> slot { nullptr };
        noteOpen (path);
        return nextSymbol (slot, "openat64") (folder, path, flags, mode);
    }

    // The entry point glibc's fortified headers use for an open without a mode, hence no variadic
    // part here. Without this replacement and the next, opens from code built that way would go
    // uncounted.
    int __open_2 (const char* path, int flags)
    {
        static std::atomic<CheckedOpen> slot { nullptr };
        noteOpen (path);
        return nextSymbol (slot, "__open_2") (path, flags);
    }

    int __open64_2 (const char* path, int flags)
    {
        static std::atomic<CheckedOpen> slot { nullptr };
        noteOpen (path);
        return nextSymbol (slot, "__open64_2") (path, flags);
    }
}

namespace vortisane::testing
{
bool fileQueryCountingAvailable()
{
    return true;
}

// The counters are not reset, so scopes can nest: if they stand at 5 when an inner scope starts
// and reach 7, it reports 2, and an outer one that started at 3 reports 4.
ScopedFileQueryCount::ScopedFileQueryCount() : start { attributeLooksThisThread, opensThisThread }, wasCounting (countingThisThread)
{
    countingThisThread = true;
}

// Puts back the earlier state instead of false, so that an enclosing scope goes on counting. It
// must run on the thread that made the object, as the flag is that thread's own.
ScopedFileQueryCount::~ScopedFileQueryCount()
{
    countingThisThread = wasCounting;
}

// Can be asked repeatedly while the scope lives, but only on its own thread: another thread's
// counters have nothing to do with start.
PresetFileQueries ScopedFileQueryCount::counts() const
{
    return { attributeLooksThisThread - start.attributeLooks, opensThisThread - start.opens };
}
} // namespace vortisane::testing

#else

namespace vortisane::testing
{
bool fileQueryCountingAvailable()
{
    return false;
}

ScopedFileQueryCount::ScopedFileQueryCount() : wasCounting (false) {}
ScopedFileQueryCount::~ScopedFileQueryCount() = default;

// Zeros here do not mean that no file was touched; fileQueryCountingAvailable tells the two cases
// apart.
PresetFileQueries ScopedFileQueryCount::counts() const
{
    return {};
}
} // namespace vortisane::testing

#endif
