#pragma once
// Keeps the sound libraries' diagnostic chatter off stderr. PortAudio probes every
// ALSA, OSS and JACK device it can think of when it starts, and those libraries print
// a line for each probe that fails, although nothing is wrong. Real failures still
// reach the user: PortAudio returns them as error codes and texts.

namespace varnel::audio {

// Routes ALSA's error messages to a handler that drops them (for the whole process,
// also while streams run). Does nothing where ALSA is not used.
void silenceAlsaMessages();

// Points stderr at the null device for its lifetime. Meant for the short library calls
// that probe devices (starting and ending PortAudio, opening a stream), made on the UI
// thread; whatever another thread prints meanwhile is lost too.
// A library's own diagnostic lines, from any thread, also from one that spins printing
// the same line: the first few since the last restart reach stderr, the rest are only
// counted. Cheap and lock-free.
void printLibraryLine(const char* text) noexcept;
// Prints how many lines were held back since the last restart, if any, and starts
// counting anew.
void restartLibraryLines() noexcept;

class StderrSilencer {
public:
    StderrSilencer();
    ~StderrSilencer();
    StderrSilencer(const StderrSilencer&) = delete;
    StderrSilencer& operator=(const StderrSilencer&) = delete;

private:
    int m_savedFd = -1;
};

} // namespace varnel::audio
