// This core's clock, measured by a chain of dependent adds (one a cycle),
// for cells-per-cycle figures.
#pragma once

#include <chrono>
#include <cstdint>

inline double measured_ghz() {
    const std::int64_t adds = 1000000000;
    std::uint64_t x = 1;
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < adds; i += 8)
#if defined(__x86_64__)
        asm volatile("add %0, %0\n\tadd %0, %0\n\tadd %0, %0\n\tadd %0, %0\n\t"
                     "add %0, %0\n\tadd %0, %0\n\tadd %0, %0\n\tadd %0, %0" : "+r"(x));
#else
        asm volatile("add %0, %0, %0\n\tadd %0, %0, %0\n\tadd %0, %0, %0\n\tadd %0, %0, %0\n\t"
                     "add %0, %0, %0\n\tadd %0, %0, %0\n\tadd %0, %0, %0\n\tadd %0, %0, %0" : "+r"(x));
#endif
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(adds) / seconds * 1e-9;
}
