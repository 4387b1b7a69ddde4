// The smallest or largest of a run of distances, NaN skipped, four vectors at a time.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace vorn {

// The smallest (Largest false) or the largest of Start and Count values, NaN skipped. Equal
// values have equal bits except the two zeros, so the value is the first extreme one unless it
// is a zero, which a caller that cares looks up.
template <bool Largest> float ExtremeValue(const float* D, std::size_t Count, float Start)
{
    std::size_t k = 0;
    float best = Start;
    auto better = [](float V, float Best) { return Largest ? V > Best : V < Best; };
#if defined(__SSE2__)
    // min(d, m) is d < m ? d : m and max(d, m) is d > m ? d : m, lane by lane, so a NaN d
    // leaves m.
    auto pick = [](__m128 V, __m128 Best) {
        return Largest ? _mm_max_ps(V, Best) : _mm_min_ps(V, Best);
    };
    // Four vectors side by side, so that each waits on its own chain only.
    __m128 m0 = _mm_set1_ps(best);
    __m128 m1 = m0;
    __m128 m2 = m0;
    __m128 m3 = m0;
    for (; k + 16 <= Count; k += 16) {
        m0 = pick(_mm_loadu_ps(D + k), m0);
        m1 = pick(_mm_loadu_ps(D + k + 4), m1);
        m2 = pick(_mm_loadu_ps(D + k + 8), m2);
        m3 = pick(_mm_loadu_ps(D + k + 12), m3);
    }
    for (; k + 4 <= Count; k += 4)
        m0 = pick(_mm_loadu_ps(D + k), m0);
    alignas(16) float lanes[16];
    _mm_store_ps(lanes, m0);
    _mm_store_ps(lanes + 4, m1);
    _mm_store_ps(lanes + 8, m2);
    _mm_store_ps(lanes + 12, m3);
    for (const float v : lanes)
        best = better(v, best) ? v : best;
#endif
    for (; k < Count; ++k)
        best = better(D[k], best) ? D[k] : best;
    return best;
}

} // namespace vorn
