/*
 * Cuts a stream of bytes into records of fields, one record per call of Next. Bytes come from the
 * prefix first and then, through Fill, from the source; the parsing steps go through Peek, which
 * refills the buffer and hides the LF of a CRLF. Next chooses ReadQuoted or ReadPlain for each
 * field; both append the text to FText and a span to FSpans, which the next call clears.
 */
#include "reader/VornCsvRecords.h"

#include <cstdio>

namespace vorn {

namespace {

constexpr std::size_t BufferSize = 1 << 16;
// No record of a table comes near this; a quote left open in a large file would otherwise
// gather the whole rest of it.
constexpr std::size_t MaxRecordBytes = std::size_t(64) << 20;

bool IsBlank(int C)
{
    return C == ' ' || C == '\t';
}

} // namespace

std::string SeparatorName(TCsvSeparator Separator)
{
    switch (Separator) {
    case TCsvSeparator::Comma:
        return "','";
    case TCsvSeparator::Semicolon:
        return "';'";
    case TCsvSeparator::Tab:
        return "tab";
    case TCsvSeparator::Blanks:
        return "blanks";
    }
    return {};
}

TCsvRecords::TCsvRecords(TCsvSource& Source, std::string Prefix, TCsvSeparator Separator,
                         std::string SourceName)
    : FSource(Source), FSourceName(std::move(SourceName)), FSeparatorKind(Separator),
      FBuffer(Prefix.begin(), Prefix.end())
{
    FSeparator = Separator == TCsvSeparator::Comma       ? ','
                 : Separator == TCsvSeparator::Semicolon ? ';'
                 : Separator == TCsvSeparator::Tab       ? '\t'
                                                         : ' ';
    // FStop marks the bytes that end an unquoted field, so the scan in ReadPlain needs one lookup
    // per byte; line ends are among them for every separator.
    FStop[static_cast<unsigned char>('\n')] = FStop[static_cast<unsigned char>('\r')] = true;
    if (Separator == TCsvSeparator::Blanks)
        FStop[static_cast<unsigned char>(' ')] = FStop[static_cast<unsigned char>('\t')] = true;
    else
        FStop[static_cast<unsigned char>(FSeparator)] = true;
    FEnd = FBuffer.size();
    FBytes = FEnd;
    if (FEnd >= 3 && FBuffer[0] == '\xEF' && FBuffer[1] == '\xBB' && FBuffer[2] == '\xBF')
        FPos = 3;
}

void TCsvRecords::Fail(const std::string& What) const
{
    throw Exception(FSourceName + ", line " + std::to_string(FLine) + ": " + What);
}

bool TCsvRecords::Fill()
{
    if (FAtEnd)
        return false;
    if (FPrefixPending) {
        // The prefix was the buffer; from now on the buffer is a window on the source.
        FPrefixPending = false;
        // An empty prefix would leave a buffer of size 0, and a read of 0 bytes would look like
        // the end of the text.
        if (FBuffer.size() < BufferSize)
            FBuffer.resize(BufferSize);
    }
    // The read overwrites the buffer, so callers copy what they have scanned into FText before
    // they call Peek again.
    FPos = 0;
    FEnd = FSource.Read(FBuffer.data(), FBuffer.size());
    FBytes += FEnd;
    if (FProgress && !FProgress(FBytes))
        throw ECsvCancelled("reading " + FSourceName + " was cancelled");
    if (FEnd == 0) {
        FAtEnd = true;
        // A failed read is no end of the data: the record it cut must not pass for one.
        if (const std::string why = FSource.Failure(); !why.empty())
            throw Exception(FSourceName + ": read error " +
                            (FDoneLine ? "after line " + std::to_string(FDoneLine)
                                       : std::string("before the first line")) +
                            (why == "read error" ? std::string() : " (" + why + ")"));
        return false;
    }
    return true;
}

int TCsvRecords::Peek()
{
    for (;;) {
        if (FPos == FEnd && !Fill())
            return EOF;
        // The CR was taken earlier, perhaps as the last byte of the previous buffer; dropping a
        // following LF only here makes CRLF one line end across that border too.
        if (FSkipLF) {
            FSkipLF = false;
            if (FBuffer[FPos] == '\n') {
                ++FPos;
                continue;
            }
        }
        // The cast keeps byte 0xFF apart from EOF.
        return static_cast<unsigned char>(FBuffer[FPos]);
    }
}

void TCsvRecords::SkipBlanks()
{
    // A tab that separates fields must stay, or empty fields between tabs would vanish.
    for (int c = Peek(); IsBlank(c) && !(c == '\t' && FSeparatorKind == TCsvSeparator::Tab);
         c = Peek())
        ++FPos;
}

void TCsvRecords::ReadPlain()
{
    const std::size_t start = FText.size();
    while (Peek() != EOF) {
        const char* b = FBuffer.data() + FPos;
        const char* e = FBuffer.data() + FEnd;
        const char* p = b;
        while (p != e && !FStop[static_cast<unsigned char>(*p)])
            ++p;
        FText.append(b, p);
        FPos += static_cast<std::size_t>(p - b);
        if (FText.size() > MaxRecordBytes)
            Fail("a record of more than 64 MiB; the text is no table");
        // Stopping short of e means a separator or a line end; otherwise the buffer is used up and
        // the field goes on in the next one.
        if (p != e)
            break;
    }
    // Bounded by start so that trimming does not reach into the field before.
    while (FText.size() > start && IsBlank(FText.back()))
        FText.pop_back();
    // Spans are offsets, since FText may move as it grows.
    FSpans.emplace_back(start, FText.size() - start);
}

void TCsvRecords::ReadQuoted()
{
    const std::size_t start = FText.size();
    // An open quote is noticed far below its cause, so the errors name the line where it began.
    const std::int64_t opened = FLine;
    ++FPos; // the opening quote
    for (;;) {
        const int c = Peek();
        if (c == EOF) {
            FLine = opened;
            Fail("field " + std::to_string(FSpans.size() + 1) +
                 ": the quote is not closed before the end of the text");
        }
        if (c == '"') {
            ++FPos;
            // Two quotes stand for one in the text: "a""b" gives a"b, while a single one closes
            // the field.
            if (Peek() != '"')
                break;
            FText += '"';
            ++FPos;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // A line end inside quotes belongs to the field, written as one LF.
            ++FPos;
            FSkipLF = c == '\r';
            FText += '\n';
            // FRecordLine keeps the first line while FLine counts on, so the next record gets its
            // true line number.
            ++FLine;
            continue;
        }
        const char* b = FBuffer.data() + FPos;
        const char* e = FBuffer.data() + FEnd;
        const char* p = b;
        while (p != e && *p != '"' && *p != '\r' && *p != '\n')
            ++p;
        FText.append(b, p);
        FPos += static_cast<std::size_t>(p - b);
        if (FText.size() > MaxRecordBytes) {
            FLine = opened;
            Fail("field " + std::to_string(FSpans.size() + 1) +
                 ": a quoted field of more than 64 MiB; is its quote not closed?");
        }
    }
    FSpans.emplace_back(start, FText.size() - start);
}

bool TCsvRecords::Next()
{
    for (;;) {
        FText.clear();
        FSpans.clear();
        if (Peek() == EOF)
            return false;
        ++FLine;
        FRecordLine = FLine;
        bool content = false; // anything but blanks on the line
        for (;;) {
            SkipBlanks();
            int c = Peek();
            const bool lineEnd = c == EOF || c == '\r' || c == '\n';
            if (FSeparatorKind == TCsvSeparator::Blanks && lineEnd) {
                if (c != EOF) {
                    ++FPos;
                    FSkipLF = c == '\r';
                }
                break;
            }
            if (c == '"') {
                content = true;
                ReadQuoted();
                // Asked before SkipBlanks eats the blank, which is the separator that allows
                // another field after the quote.
                const bool blanks = IsBlank(Peek());
                SkipBlanks();
                c = Peek();
                const bool next = c == EOF || c == '\r' || c == '\n' ||
                                  (FSeparatorKind == TCsvSeparator::Blanks
                                       ? blanks
                                       : c == static_cast<unsigned char>(FSeparator));
                if (!next)
                    Fail("field " + std::to_string(FSpans.size()) +
                         ": text after the closing quote");
            } else {
                ReadPlain();
                content = content || FSpans.back().second > 0;
            }
            c = Peek();
            if (c == EOF)
                break;
            if (c == '\r' || c == '\n') {
                ++FPos;
                FSkipLF = c == '\r';
                break;
            }
            if (FSeparatorKind != TCsvSeparator::Blanks) {
                ++FPos; // the separator
                // A line ,, is a record of three empty fields, while one of tabs alone counts as
                // blank.
                content = content || FSeparatorKind != TCsvSeparator::Tab;
            }
        }
        // Only lines read to their end count, so a read error names the last whole line.
        FDoneLine = FLine;
        if (content)
            return true;
        // A line of blanks (tabs included) is no record.
    }
}

} // namespace vorn
