/*
 * Writes engine samples to a WAV, FLAC or AIFF file by way of a temporary file beside the target.
 * The constructor checks the target and opens the temporary, write() converts and appends samples,
 * and commit() closes the file and renames it into place. A non-null m_file means that the
 * temporary is still open and uncommitted; the destructor then closes and deletes it. After
 * commit() or a failed write the writer is finished and must not be written to again.
 */
#include "render/soundfile.h"

#include "generator/engine/firstfill.h"
#include "scriptformat/textfile.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <system_error>
#include <vector>

namespace varnel::render {

namespace {

std::string lowerCase(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char may hold, hence the
    // unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int formatCode(SoundFileFormat format, std::int32_t bits)
{
    switch (format) {
    case SoundFileFormat::Flac:
        return SF_FORMAT_FLAC | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_S8);
    case SoundFileFormat::Aiff:
        return SF_FORMAT_AIFF | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_S8);
    case SoundFileFormat::Wav:
        break;
    }
    // WAV is handled after the switch so that every path returns a code. Any width other than 16
    // is taken as 8 bits.
    return SF_FORMAT_WAV | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_U8);
}

// A name beside the target that no other file has (the leading dot hides it).
std::filesystem::path temporaryBeside(const std::filesystem::path& target)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
        std::filesystem::path candidate = target;
        candidate.replace_filename("." + target.filename().string() + ".part-" +
                                   std::to_string(random() % 100000000));
        std::error_code error;
        // The error_code overload does not throw; a failed check counts as "does not exist" and
        // ends the search, leaving the problem to show when the file is opened.
        if (!std::filesystem::exists(candidate, error))
            return candidate;
    }
}

} // namespace

SoundFileFormat soundFileFormatFor(const std::filesystem::path& path)
{
    const std::string extension = lowerCase(path.extension().string());
    if (extension == ".flac")
        return SoundFileFormat::Flac;
    if (extension == ".aiff" || extension == ".aif")
        return SoundFileFormat::Aiff;
    return SoundFileFormat::Wav;
}

std::int64_t maxBytesFor(SoundFileFormat format)
{
    if (format == SoundFileFormat::Flac)
        return INT64_MAX;
    // Room for the headers below the 32-bit chunk sizes.
    return 0xFFFFFFFFLL - 4096;
}

std::int64_t maxFramesFor(SoundFileFormat format, std::int32_t bits, std::int32_t channels)
{
    // The division rounds down to whole frames: 16-bit stereo takes 4 bytes a frame, so a WAV file
    // holds 1073740799.
    return maxBytesFor(format) / (engine::sampleBytes(bits) * channels);
}

SoundFileWriter::SoundFileWriter(const std::filesystem::path& target, std::int32_t sampleRate,
                                 std::int32_t bits, std::int32_t channels)
    : m_shownName(target), m_target(script::saveTarget(target)), m_bits(bits), m_channels(channels)
{
    // Only a regular file is replaced: a device, a pipe or a folder stays what it is.
    std::error_code error;
    // A target that does not exist yet passes the check below.
    const auto status = std::filesystem::status(m_target, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw SoundFileError("cannot write '" + m_shownName.string() + "': not a regular file");
    m_temporary = temporaryBeside(m_target);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    // The extension is read from the resolved target, not from the name as given.
    info.format = formatCode(soundFileFormatFor(m_target), bits);
    // The constructor's failure leaves no object to destroy, so the destructor does not run for
    // it.
    m_file = sf_open(m_temporary.string().c_str(), SFM_WRITE, &info);
    if (m_file == nullptr)
        throw SoundFileError("cannot write '" + m_shownName.string() +
                             "': " + sf_strerror(nullptr));
}

SoundFileWriter::~SoundFileWriter()
{
    if (m_file != nullptr) {
        sf_close(m_file);
        std::error_code ignored;
        std::filesystem::remove(m_temporary, ignored);
    }
}

void SoundFileWriter::fail(const std::string& reason)
{
    // The reason arrives as a std::string copy, so it outlives the handle closed here. Clearing
    // m_file keeps the destructor from closing it a second time.
    sf_close(m_file);
    m_file = nullptr;
    std::error_code ignored;
    std::filesystem::remove(m_temporary, ignored);
    throw SoundFileError("cannot write '" + m_shownName.string() + "': " + reason);
}

void SoundFileWriter::write(const std::uint8_t* bytes, std::size_t size)
{
    // libsndfile takes 16-bit values and keeps their high byte for 8-bit files, so an
    // 8-bit sample b is passed as (b - 128) × 256.
    std::vector<short> samples;
    // 16-bit bytes are joined low byte first: FF FF gives 65535, which becomes -1 as a short. For
    // 8 bits, 0 gives -32768, 128 gives 0 and 255 gives 32512.
    if (m_bits == 16) {
        samples.resize(size / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<short>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    } else {
        samples.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            samples[i] = static_cast<short>((bytes[i] - 128) * 256);
    }
    // Each call must bring whole frames, since a remainder is cut off by the division.
    const auto frames = static_cast<sf_count_t>(samples.size()) / m_channels;
    if (sf_writef_short(m_file, samples.data(), frames) != frames)
        fail(sf_strerror(m_file));
}

void SoundFileWriter::commit()
{
    // Closing comes before the rename because libsndfile completes the header and flushes its data
    // here. The handle is gone even when closing reports an error.
    const int closed = sf_close(m_file);
    m_file = nullptr;
    std::error_code error;
    if (closed != 0) {
        std::filesystem::remove(m_temporary, error);
        throw SoundFileError("cannot write '" + m_shownName.string() +
                             "': " + sf_error_number(closed));
    }
    // The new file keeps the access rights of the one it replaces.
    std::error_code ignored;
    const auto old = std::filesystem::status(m_target, ignored);
    // With no old file there are no rights to copy. A failure to set them is ignored and does not
    // stop the save.
    if (std::filesystem::is_regular_file(old))
        std::filesystem::permissions(m_temporary, old.permissions(), ignored);
    // Both names are in the same folder, so the rename needs no copying between file systems.
    std::filesystem::rename(m_temporary, m_target, error);
    if (error) {
        std::filesystem::remove(m_temporary, ignored);
        throw SoundFileError("cannot write '" + m_shownName.string() + "': " + error.message());
    }
}

} // namespace varnel::render
