#pragma once
// Writing rendered samples to a sound file through libsndfile. The file is written
// under a temporary name in the target's folder and renamed over the target only when
// it is complete, so that a failure never leaves a partial file behind. A symbolic
// link has the file it leads to replaced, with that file's access rights; a path that
// names anything but a regular file (a device, a pipe, a folder) is refused.

#include "render/render.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

// libsndfile's handle (SNDFILE), declared where the library declares it.
struct sf_private_tag;

namespace varnel::render {

// A file that cannot be written; the message names the file and the reason.
class SoundFileError : public std::runtime_error {
public:
    explicit SoundFileError(const std::string& message) : std::runtime_error(message) {}
};

enum class SoundFileFormat { Wav, Flac, Aiff };

// The format for an output name: .flac, .aiff or .aif (in any case), WAV otherwise.
SoundFileFormat soundFileFormatFor(const std::filesystem::path& path);

// A PCM file of one channel, or two interleaved ones, of 16-bit signed or 8-bit samples. 8-bit
// samples are stored unsigned in WAV and signed in FLAC and AIFF (the only 8-bit forms those hold);
// each stores the same sample value as the engine's byte.
class SoundFileWriter : public SampleSink {
public:
    SoundFileWriter(const std::filesystem::path& target, std::int32_t sampleRate, std::int32_t bits,
                    std::int32_t channels = 1);
    ~SoundFileWriter() override;
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    // Takes the engine's bytes (see SampleSink). Throws SoundFileError.
    void write(const std::uint8_t* bytes, std::size_t size) override;

    // Completes the file and moves it to the target name. Throws SoundFileError.
    void commit();

private:
    void fail(const std::string& reason);

    std::filesystem::path m_shownName; // as given, for the messages
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    std::int32_t m_bits;
    std::int32_t m_channels;
    struct sf_private_tag* m_file = nullptr;
};

// The largest number of sample bytes that a file of the format holds: WAV and AIFF
// count their data in 32 bits.
std::int64_t maxBytesFor(SoundFileFormat format);

// The largest number of frames of samples of the given width that a file of the format
// holds.
std::int64_t maxFramesFor(SoundFileFormat format, std::int32_t bits, std::int32_t channels);

} // namespace varnel::render
