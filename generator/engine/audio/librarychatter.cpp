/*
 * Quiets the sound libraries in two ways: an empty handler for ALSA's messages, and a swap of
 * descriptor 2 that also catches output bypassing stdio.
 */
#include "librarychatter.h"

#include <cstdio>

#if defined(VARNEL_HAVE_ALSA)
#include <alsa/asoundlib.h>
#endif
#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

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
    // If this copy fails, stderr is left as it is and the destructor has nothing to restore.
    m_savedFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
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
    // Text buffered meanwhile must drain into the null device before the descriptor is switched
    // back.
    std::fflush(stderr);
    ::dup2(m_savedFd, STDERR_FILENO);
    ::close(m_savedFd);
#endif
}
