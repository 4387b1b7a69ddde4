// Where the reader's bytes come from: a stream, or a C file such as standard input, whose read
// errors would otherwise look like the end of the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>

namespace vorn {

class TCsvSource {
public:
    virtual ~TCsvSource() = default;
    // Up to Size bytes into Buffer; 0 at the end of the data or on a read error.
    virtual std::size_t Read(char* Buffer, std::size_t Size) = 0;
    // Why the last read gave nothing, when it was an error and not the end; empty otherwise.
    virtual std::string Failure() const = 0;
    // The bytes still to read where the source can tell (a regular file), else −1.
    virtual std::int64_t RemainingBytes() const { return -1; }
};

class TCsvStreamSource : public TCsvSource {
public:
    explicit TCsvStreamSource(std::istream& In) : FIn(In) {}
    std::size_t Read(char* Buffer, std::size_t Size) override;
    std::string Failure() const override;

private:
    std::istream& FIn;
};

// A C file read with fread; ferror and errno tell a failed read from the end.
class TCsvFileSource : public TCsvSource {
public:
    explicit TCsvFileSource(std::FILE* File) : FFile(File) {}
    std::size_t Read(char* Buffer, std::size_t Size) override;
    std::string Failure() const override { return FFailure; }
    std::int64_t RemainingBytes() const override;

private:
    std::FILE* FFile;
    std::string FFailure;
};

} // namespace vorn
