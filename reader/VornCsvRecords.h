// The records of a delimited text, one at a time, read through a buffer of its own so that no
// more of the text is held than one record.
//
// Lines end in LF, CR LF or a lone CR. A field in double quotes may hold the separator and line
// ends, and "" for one quote. Blanks around a field are dropped (never the separator itself).
// With TCsvSeparator::Blanks any run of spaces and tabs separates fields and blanks at the ends
// of a line are nothing. A line of blanks only is no record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SysUtils.h"
#include "reader/VornCsvSource.h"

namespace vorn {

// The reading was stopped through its progress callback.
class ECsvCancelled : public Exception {
public:
    using Exception::Exception;
};

enum class TCsvSeparator { Comma, Semicolon, Tab, Blanks };

// The separator as a message names it: "','", "';'", "tab", "blanks".
std::string SeparatorName(TCsvSeparator Separator);

class TCsvRecords {
public:
    // Prefix is read before the source (the part of it a detection has already taken); a byte
    // order mark at its start is skipped. SourceName begins every message.
    TCsvRecords(TCsvSource& Source, std::string Prefix, TCsvSeparator Separator,
                std::string SourceName);

    // The next record; false at the end of the text. Raises Exception "SOURCE, line N: …" when
    // a quote is not closed, text follows a closing quote or a record grows beyond all reason,
    // and "SOURCE: read error after line N" when the source fails.
    bool Next();

    std::size_t Count() const { return FSpans.size(); }
    std::string_view Field(std::size_t I) const
    {
        return std::string_view(FText).substr(FSpans[I].first, FSpans[I].second);
    }
    // The line on which the current record starts, counted from 1.
    std::int64_t Line() const { return FRecordLine; }
    // Bytes taken from the prefix and the source so far.
    std::uint64_t BytesRead() const { return FBytes; }
    // Called after each fill of the buffer with the bytes read; false stops the reading with
    // ECsvCancelled.
    void SetProgress(std::function<bool(std::uint64_t)> Progress)
    {
        FProgress = std::move(Progress);
    }

private:
    bool Fill();
    int Peek();
    void SkipBlanks();
    void ReadPlain();
    void ReadQuoted();

    [[noreturn]] void Fail(const std::string& What) const;

    TCsvSource& FSource;
    std::string FSourceName;
    bool FStop[256] = {}; // the bytes that end an unquoted field
    bool FPrefixPending = true;
    TCsvSeparator FSeparatorKind;
    char FSeparator;
    std::vector<char> FBuffer;
    std::size_t FPos = 0, FEnd = 0;
    bool FAtEnd = false;
    bool FSkipLF = false; // a CR ended the last line: a LF right after it belongs to it
    std::string FText;
    std::vector<std::pair<std::size_t, std::size_t>> FSpans;
    std::int64_t FLine = 0, FRecordLine = 0, FDoneLine = 0;
    std::uint64_t FBytes = 0;
    std::function<bool(std::uint64_t)> FProgress;
};

} // namespace vorn
