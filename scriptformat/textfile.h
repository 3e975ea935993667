#pragma once
// Text files as both programs read and write them: Windows-1252 bytes on disk, UTF-8
// strings in memory.
//
// Written: every line followed by CR LF. Read: a line ends at LF or at CR LF; a CR not
// followed by LF is dropped; a byte 0x1A (Ctrl-Z) ends the file; lines have no length
// limit; reading past the end gives empty lines without error.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// A failure of the file system. The message is the system's own text for the error
// (such as "No such file or directory"); the path and the error code come with it.
class FileError : public std::runtime_error {
public:
    FileError(const std::filesystem::path& path, std::error_code code);

    const std::filesystem::path& path() const { return m_path; }
    std::error_code code() const { return m_code; }

private:
    std::filesystem::path m_path;
    std::error_code m_code;
};

// Reads lines from a file or from a string in memory. The file is read on demand and
// stays open until the reader is destroyed.
class TextLineReader {
public:
    // Reads `bytes` as the contents of a file.
    explicit TextLineReader(std::string bytes);
    // Opens `path` for reading; throws FileError when it cannot be opened.
    static TextLineReader openFile(const std::filesystem::path& path);

    TextLineReader(TextLineReader&&) noexcept;
    TextLineReader& operator=(TextLineReader&&) noexcept;
    ~TextLineReader();

    // The next line without its line end, as UTF-8; an empty line once the end is
    // reached. Throws FileError when the file cannot be read.
    std::string readLine();
    // True when nothing is left to read (the end of the data, or a Ctrl-Z).
    bool atEnd();
    // Starts again at the first byte.
    void rewind();

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    TextLineReader(std::unique_ptr<std::FILE, FileCloser> file, std::filesystem::path path);
    bool fill();
    int peekByte();
    void skipByte() { ++m_position; }

    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::filesystem::path m_path;
    std::string m_buffer;
    std::size_t m_position = 0;
    bool m_ended = false;
};

// The bytes of a text file holding `lines`: each line in Windows-1252 followed by CR LF.
std::string encodeTextLines(const std::vector<std::string>& lines);

// Replaces the file at `path` with `bytes`, safely: the bytes go to a new file in the same
// folder, which then takes the place of the old one. When anything fails, the old file
// is left as it was, the new one is removed, and FileError is thrown. A path that is a
// symbolic link has the file it points to replaced.
void writeFileReplacing(const std::filesystem::path& path, std::string_view bytes);

// writeFileReplacing with the bytes of encodeTextLines.
void writeTextFile(const std::filesystem::path& path, const std::vector<std::string>& lines);
