// Reading a text into rows for the reader's tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "reader/VornCsvReader.h"

namespace vorn::test {

// Layout has to be called before the first Row, because Row gets a bare pointer and takes the
// number of values to copy from Columns.
struct TReadRows : TCsvRowSink {
    int Columns = 0;
    std::vector<std::string> Names;
    std::vector<std::vector<double>> Rows;
    std::vector<std::int64_t> Numbers;
    void Layout(int C, const std::vector<std::string>& N) override
    {
        Columns = C;
        Names = N;
    }
    void Row(const double* V, std::int64_t R) override
    {
        Rows.emplace_back(V, V + Columns);
        Numbers.push_back(R);
    }
};

struct TReadText {
    TReadRows Sink;
    std::vector<std::string> Notes;
    TCsvLayout Layout;
    std::string Error; // empty when the text was read
};

// An error is put in Error and not thrown on. What was stored before it stays in the result, but
// Notes are fetched only after a complete read, so they are empty then.
inline TReadText ReadText(const std::string& Text, const TCsvOptions& Options = {})
{
    TReadText r;
    std::istringstream in(Text);
    TCsvStreamSource source(in);
    try {
        TCsvReader reader(source, "in.csv", Options);
        r.Layout = reader.Layout();
        reader.Read(r.Sink);
        r.Notes = reader.Notes();
    } catch (const Exception& e) {
        r.Error = e.Message();
    }
    return r;
}

} // namespace vorn::test
