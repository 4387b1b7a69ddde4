#include "reader/VornCsvSource.h"

#include <cerrno>
#include <cstring>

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
    if (!FFailure.empty())
        return 0;
    errno = 0;
    const std::size_t n = std::fread(Buffer, 1, Size, FFile);
    if (std::ferror(FFile))
        FFailure = errno ? std::strerror(errno) : "read error";
    return n;
}

} // namespace vorn
