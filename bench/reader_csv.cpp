// The CSV reader's throughput on a made text of three columns (a row index, two decimals), as
// pandas writes a frame, read record by record from a source that makes the rows as it is
// read, so the text never exists whole: bytes per second and rows per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "reader/VornCsvReader.h"

namespace {

using namespace vorn;

class TMadeFrame : public TCsvSource {
public:
    explicit TMadeFrame(std::int64_t Rows) : FRows(Rows) {}
    std::size_t Read(char* Buffer, std::size_t Size) override
    {
        std::size_t n = 0;
        while (n < Size) {
            if (FAt == FPending.size()) {
                if (FMade == FRows)
                    break;
                FPending = FMade == 0 ? std::string(",x,y\n") : std::string();
                FPending += std::to_string(FMade) + "," + std::to_string(FMade % 1000) +
                            ".123456789012," + std::to_string(FMade % 7919) + ".5e-3\n";
                FAt = 0;
                ++FMade;
            }
            const std::size_t k = std::min(Size - n, FPending.size() - FAt);
            std::memcpy(Buffer + n, FPending.data() + FAt, k);
            FAt += k;
            n += k;
        }
        FBytes += n;
        return n;
    }
    std::string Failure() const override { return {}; }
    std::uint64_t Bytes() const { return FBytes; }

private:
    std::int64_t FRows, FMade = 0;
    std::string FPending;
    std::size_t FAt = 0;
    std::uint64_t FBytes = 0;
};

struct TSum : TCsvRowSink {
    double Sum = 0;
    void Layout(int, const std::vector<std::string>&) override {}
    void Row(const double* V, std::int64_t) override { Sum += V[0] + V[1]; }
};

void BM_ReadFrame(benchmark::State& State)
{
    const std::int64_t rows = State.range(0);
    std::uint64_t bytes = 0;
    for (auto _ : State) {
        TMadeFrame source(rows);
        TCsvReader reader(source, "made.csv", {});
        TSum sink;
        reader.Read(sink);
        benchmark::DoNotOptimize(sink.Sum);
        bytes += source.Bytes();
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    State.SetItemsProcessed(State.iterations() * rows);
}
BENCHMARK(BM_ReadFrame)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
