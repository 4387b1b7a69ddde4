/*
 * Hands out bytes from a stream or a C file; after a read of 0, Failure tells an error from the
 * end.
 */
#include "reader/VornCsvSource.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace vorn {

std::size_t TCsvStreamSource::Read(char* Buffer, std::size_t Size)
{
    if (!FIn)
        return 0;
    FIn.read(Buffer, static_cast<std::streamsize>(Size));
    return static_cast<std::size_t>(FIn.gcount());
}

std::string TCsvStreamSource::Failure() const
{
    return FIn.bad() ? "read error" : std::string();
}

std::size_t TCsvFileSource::Read(char* Buffer, std::size_t Size)
{
    // An error is final: the read that met it still returns the bytes it got, later ones give 0.
    if (!FFailure.empty())
        return 0;
    // Cleared so that an older error cannot supply the message.
    errno = 0;
    const std::size_t n = std::fread(Buffer, 1, Size, FFile);
    if (std::ferror(FFile))
        FFailure = errno ? std::strerror(errno) : "read error";
    return n;
}

std::int64_t TCsvFileSource::RemainingBytes() const
{
    struct stat st {};
    if (fstat(fileno(FFile), &st) != 0 || !S_ISREG(st.st_mode))
        return -1; // a pipe or a terminal cannot tell
    // Counts bytes stdio has buffered but not handed out as unread.
    const off_t at = ftello(FFile);
    if (at < 0 || at > st.st_size)
        return -1;
    return static_cast<std::int64_t>(st.st_size - at);
}

} // namespace vorn
