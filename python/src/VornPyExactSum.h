// An exact sum of doubles, or of their squares: a fixed-point integer over the whole range of
// the values' bits, so that the total does not depend on the order of the terms and is rounded
// once, by whoever reads it. Sums from several places add exactly as integers.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn {

__extension__ typedef unsigned __int128 TExactUInt128; // GCC's and Clang's

// Bit 0 of the integer weighs 2^Low; Digits digits of 32 bits each. A digit is kept in 64 bits,
// so the carries wait: each term adds less than 2^32 to at most three digits, and the digits
// are carried over before 2^30 terms have gone in.
template <int Low, int Digits> class TExactSum {
public:
    // Adds or subtracts Mantissa × 2^Exponent (Exponent ≥ Low, the result within the digits).
    void Add(std::uint64_t Mantissa, int Exponent, bool Negative)
    {
        if (Mantissa == 0)
            return;
        const int bit = Exponent - Low;
        const int digit = bit >> 5;
        const TExactUInt128 shifted = static_cast<TExactUInt128>(Mantissa) << (bit & 31);
        const std::int64_t sign = Negative ? -1 : 1;
        FDigits[digit] += sign * static_cast<std::int64_t>(shifted & 0xFFFFFFFFu);
        FDigits[digit + 1] += sign * static_cast<std::int64_t>((shifted >> 32) & 0xFFFFFFFFu);
        FDigits[digit + 2] += sign * static_cast<std::int64_t>(shifted >> 64);
        if (++FTerms == CarryEvery)
            Carry();
    }

    // Little-endian two's complement bytes of the integer: the digits below the top one as
    // four unsigned bytes each, the top one as eight signed bytes.
    std::vector<unsigned char> Bytes()
    {
        Carry();
        std::vector<unsigned char> bytes(4 * (Digits - 1) + 8);
        for (int i = 0; i < Digits - 1; ++i) {
            const auto d = static_cast<std::uint32_t>(FDigits[i]);
            std::memcpy(bytes.data() + 4 * i, &d, 4);
        }
        std::memcpy(bytes.data() + 4 * (Digits - 1), &FDigits[Digits - 1], 8);
        return bytes;
    }

private:
    static constexpr std::int64_t CarryEvery = std::int64_t{1} << 30;

    // Each digit but the top one into 0 … 2^32 − 1; the top one keeps the sign.
    void Carry()
    {
        for (int i = 0; i < Digits - 1; ++i) {
            const std::int64_t carry = FDigits[i] >> 32; // arithmetic: floors
            FDigits[i] -= carry * (std::int64_t{1} << 32);
            FDigits[i + 1] += carry;
        }
        FTerms = 0;
    }

    std::array<std::int64_t, Digits> FDigits{};
    std::int64_t FTerms = 0;
};

// A finite double as Mantissa × 2^Exponent (Exponent ≥ −1074), its sign apart.
struct TDoubleParts {
    std::uint64_t Mantissa;
    int Exponent;
    bool Negative;
};

inline TDoubleParts SplitDouble(double Value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    const int field = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const bool negative = (bits >> 63) != 0;
    if (field == 0)
        return {fraction, -1074, negative};
    return {fraction | (std::uint64_t{1} << 52), field - 1075, negative};
}

// Sums of coordinates: terms from 2^−1074 up, totals of up to 2^63 doubles.
using TCoordinateSum = TExactSum<-1074, 69>;
// Sums of squares of coordinates: terms from 2^−2148 up, totals of up to 2^63 squares.
using TSquareSum = TExactSum<-2148, 136>;
constexpr int CoordinateSumLow = -1074;
constexpr int SquareSumLow = -2148;

inline void AddCoordinate(TCoordinateSum& Sum, double Value, bool Subtract)
{
    const TDoubleParts p = SplitDouble(Value);
    Sum.Add(p.Mantissa, p.Exponent, p.Negative != Subtract);
}

// Value², exactly: the 106-bit square of the mantissa in two halves.
inline void AddSquare(TSquareSum& Sum, double Value, bool Subtract)
{
    const TDoubleParts p = SplitDouble(Value);
    const TExactUInt128 square = static_cast<TExactUInt128>(p.Mantissa) * p.Mantissa;
    Sum.Add(static_cast<std::uint64_t>(square), 2 * p.Exponent, Subtract);
    Sum.Add(static_cast<std::uint64_t>(square >> 64), 2 * p.Exponent + 64, Subtract);
}

} // namespace vorn
