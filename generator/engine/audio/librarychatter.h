#pragma once
// Keeps the sound libraries' diagnostic chatter off stderr. PortAudio probes every
// ALSA, OSS and JACK device it can think of when it starts, and those libraries print
// a line for each probe that fails, although nothing is wrong. Real failures still
// reach the user: PortAudio returns them as error codes and texts.

// Routes ALSA's error messages to a handler that drops them (for the whole process,
// also while streams run). Does nothing where ALSA is not used.
void silenceAlsaMessages();

// Points stderr at the null device for its lifetime. Meant for the short library calls
// that probe devices (starting and ending PortAudio, opening a stream), made on the UI
// thread; whatever another thread prints meanwhile is lost too.
class StderrSilencer {
public:
    StderrSilencer();
    ~StderrSilencer();
    StderrSilencer(const StderrSilencer&) = delete;
    StderrSilencer& operator=(const StderrSilencer&) = delete;

private:
    int m_savedFd = -1;
};
