// What the processor the program runs on can do, for the code that picks a vector form at run
// time. Each question is asked once.
#pragma once

namespace vorn {

// Whether the AVX2 forms may run.
inline bool ProcessorHasAVX2()
{
#if defined(__SSE2__) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// Whether the AVX-512 forms (F and VL, which also use AVX2) may run.
inline bool ProcessorHasAVX512()
{
#if defined(__SSE2__) && defined(__GNUC__)
    static const bool has = ProcessorHasAVX2() && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512vl");
    return has;
#else
    return false;
#endif
}

} // namespace vorn
