#include "scriptformat/textfile.h"

#include "scriptformat/codepage.h"

#include <cerrno>
#include <random>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace varnel::script {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
constexpr int kCtrlZ = 0x1A;

// The error of the last failed C library call; EIO where the library left none.
std::error_code lastError()
{
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

enum class OpenMode { Read, CreateNew, Overwrite };

std::FILE* openCFile(const fs::path& path, OpenMode mode)
{
    errno = 0;
    // "x": fail rather than open a file that exists already.
#ifdef _WIN32
    static constexpr const wchar_t* kModes[] = {L"rb", L"wbx", L"wb"};
    return _wfopen(path.c_str(), kModes[static_cast<int>(mode)]);
#else
    static constexpr const char* kModes[] = {"rb", "wbx", "wb"};
    return std::fopen(path.c_str(), kModes[static_cast<int>(mode)]);
#endif
}

// Flushes the file system's caches, so that the new file is complete on disk before
// it takes the old one's place.
bool syncToDisk(std::FILE* file)
{
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// A name beside `target` that no file has yet is found by trying random ones.
std::string temporarySuffix(std::mt19937& random)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix = ".";
    for (int i = 0; i < 8; ++i)
        suffix += kLetters[random() % (sizeof kLetters - 1)];
    return suffix + ".tmp";
}

// Writes all of `bytes` to `file` and closes it, flushed to the disk; the first error.
std::error_code writeAndClose(std::FILE* file, std::string_view bytes)
{
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = written && std::fflush(file) == 0 && syncToDisk(file);
    std::error_code error = written ? std::error_code() : lastError();
    errno = 0;
    if (std::fclose(file) != 0 && !error)
        error = lastError();
    return error;
}

// The folder refuses new files to this user, though a file in it may still be theirs
// to write.
bool noRightToCreate(int error)
{
    return error == EACCES || error == EPERM;
}

// The fallback where no new file can be made beside the target: the target written
// over, as it stands (links already followed).
void writeInPlace(const fs::path& path, const fs::path& target, std::string_view bytes)
{
    std::FILE* file = openCFile(target, OpenMode::Overwrite);
    const std::error_code error = file ? writeAndClose(file, bytes) : lastError();
    if (error)
        throw FileError(path, error, FileOperation::Write);
}

} // namespace

FileError::FileError(const fs::path& path, std::error_code code, FileOperation operation)
    : std::runtime_error(code.message()), m_path(path), m_code(code), m_operation(operation)
{}

std::string fileErrorMessage(const FileError& error)
{
    static constexpr const char* kVerbs[] = {"open", "read", "write"};
    const std::u8string name = error.path().u8string();
    return std::string("Cannot ") + kVerbs[static_cast<int>(error.operation())] + " file \"" +
           std::string(name.begin(), name.end()) + "\". " + error.what();
}

LineTooLongError::LineTooLongError(int lineNumber)
    : std::runtime_error("Line " + std::to_string(lineNumber) + " is too long."),
      m_lineNumber(lineNumber)
{}

TextLineReader::TextLineReader(std::string bytes) : m_buffer(std::move(bytes)) {}

TextLineReader::TextLineReader(std::unique_ptr<std::FILE, FileCloser> file, fs::path path)
    : m_file(std::move(file)), m_path(std::move(path))
{}

TextLineReader::TextLineReader(TextLineReader&&) noexcept = default;
TextLineReader& TextLineReader::operator=(TextLineReader&&) noexcept = default;
TextLineReader::~TextLineReader() = default;

TextLineReader TextLineReader::openFile(const fs::path& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(openCFile(path, OpenMode::Read));
    if (!file)
        throw FileError(path, lastError(), FileOperation::Open);
    TextLineReader reader(std::move(file), path);
    // Read the first bytes now, so that a path that opens but cannot be read (a folder)
    // fails here.
    reader.fill();
    return reader;
}

bool TextLineReader::fill()
{
    if (!m_file)
        return false;
    m_buffer.resize(kChunkSize);
    errno = 0;
    const std::size_t count = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file.get());
    m_buffer.resize(count);
    m_position = 0;
    if (count == 0 && std::ferror(m_file.get()))
        throw FileError(m_path, lastError(), FileOperation::Read);
    return count > 0;
}

int TextLineReader::peekByte()
{
    if (m_ended)
        return -1;
    if (m_position >= m_buffer.size() && !fill()) {
        m_ended = true;
        return -1;
    }
    const int byte = static_cast<unsigned char>(m_buffer[m_position]);
    if (byte == kCtrlZ) {
        m_ended = true;
        return -1;
    }
    return byte;
}

std::string TextLineReader::readLine()
{
    std::string bytes;
    for (int byte = peekByte(); byte >= 0; byte = peekByte()) {
        skipByte();
        if (byte == '\n') {
            ++m_lineNumber;
            break;
        }
        if (byte == '\r') {
            if (peekByte() == '\n') {
                skipByte();
                ++m_lineNumber;
                break;
            }
            continue; // a CR on its own is dropped
        }
        if (bytes.size() == kMaxLineBytes)
            throw LineTooLongError(m_lineNumber);
        bytes += static_cast<char>(byte);
    }
    return windows1252ToUtf8(bytes);
}

std::string TextLineReader::readWord(std::size_t maxLength)
{
    int byte = peekByte();
    for (; byte >= 0 && byte <= ' '; byte = peekByte()) {
        if (byte == '\n')
            ++m_lineNumber;
        skipByte();
    }
    std::string bytes;
    for (; byte > ' ' && bytes.size() < maxLength; byte = peekByte()) {
        bytes += static_cast<char>(byte);
        skipByte();
    }
    return windows1252ToUtf8(bytes);
}

bool TextLineReader::atEnd()
{
    return peekByte() < 0;
}

void TextLineReader::rewind()
{
    m_ended = false;
    m_position = 0;
    m_lineNumber = 1;
    if (m_file) {
        m_buffer.clear();
        errno = 0;
        if (std::fseek(m_file.get(), 0, SEEK_SET) != 0)
            throw FileError(m_path, lastError(), FileOperation::Read);
        std::clearerr(m_file.get());
    }
}

std::string encodeTextLines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines) {
        bytes += utf8ToWindows1252(line);
        bytes += "\r\n";
    }
    return bytes;
}

fs::path saveTarget(const fs::path& path)
{
    std::error_code ignored;
    if (fs::is_symlink(fs::symlink_status(path, ignored))) {
        const fs::path resolved = fs::weakly_canonical(path, ignored);
        if (!resolved.empty())
            return resolved;
    }
    return path;
}

void writeFileReplacing(const fs::path& path, std::string_view bytes)
{
    std::error_code ignored;
    const fs::path target = saveTarget(path);

    std::mt19937 random(std::random_device{}());
    fs::path temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = target;
        temporary += temporarySuffix(random);
        file = openCFile(temporary, OpenMode::CreateNew);
        if (!file && errno != EEXIST)
            break;
    }
    if (!file) {
        const std::error_code error = lastError();
        if (noRightToCreate(error.value()) && fs::is_regular_file(target, ignored)) {
            writeInPlace(path, target, bytes);
            return;
        }
        throw FileError(path, error, FileOperation::Write);
    }

    std::error_code error = writeAndClose(file, bytes);
    if (!error) {
        // The new file keeps the access rights of the one it replaces.
        const auto old = fs::status(target, ignored);
        if (fs::is_regular_file(old))
            fs::permissions(temporary, old.permissions(), ignored);
        fs::rename(temporary, target, error);
    }
    if (error) {
        fs::remove(temporary, ignored);
        throw FileError(path, error, FileOperation::Write);
    }
}

void writeTextFile(const fs::path& path, const std::vector<std::string>& lines)
{
    writeFileReplacing(path, encodeTextLines(lines));
}

} // namespace varnel::script
