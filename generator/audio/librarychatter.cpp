/*
 * Limits library output on stderr by two independent means: a process-wide atomic counter that
 * caps printed lines between restarts, and a scoped swap of the stderr descriptor, undone on
 * destruction.
 */
#include "generator/audio/librarychatter.h"

#include <atomic>
#include <cstdio>

#if defined(VARNEL_HAVE_ALSA)
#include <alsa/asoundlib.h>
#endif
#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace varnel::audio {

namespace {
// Enough to see what went wrong; a thread stuck on a lost device repeats itself.
constexpr long kLibraryLinesShown = 5;
std::atomic<long> s_libraryLines{0};
} // namespace

void printLibraryLine(const char* text) noexcept
{
    // fetch_add returns the count before this line, so counts 0 to 4 print and the sixth line is
    // only counted.
    if (s_libraryLines.fetch_add(1, std::memory_order_relaxed) < kLibraryLinesShown)
        std::fputs(text, stderr);
}

void restartLibraryLines() noexcept
{
    // Reading and resetting in one step keeps a line counted meanwhile by another thread from
    // being lost: it falls into this total or the next.
    const long lines = s_libraryLines.exchange(0, std::memory_order_relaxed);
    if (lines > kLibraryLinesShown)
        std::fprintf(stderr, "(%ld more such lines not shown)\n", lines - kLibraryLinesShown);
}

#if defined(VARNEL_HAVE_ALSA)
namespace {
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
} // namespace
#endif

void silenceAlsaMessages()
{
#if defined(VARNEL_HAVE_ALSA)
    snd_lib_error_set_handler(&dropAlsaMessage);
#endif
}

StderrSilencer::StderrSilencer()
{
#if defined(__unix__)
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    m_savedFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    // Redirect only once a saved copy exists, since the destructor could not restore stderr
    // without it.
    if (m_savedFd >= 0)
        ::dup2(null, STDERR_FILENO);
    ::close(null);
#endif
}

StderrSilencer::~StderrSilencer()
{
#if defined(__unix__)
    if (m_savedFd < 0)
        return;
    // Text still buffered from the silenced span must drain into the null device before the
    // descriptor is restored, or it would appear afterwards.
    std::fflush(stderr);
    ::dup2(m_savedFd, STDERR_FILENO);
    ::close(m_savedFd);
#endif
}

} // namespace varnel::audio
