/*
 * Checks the spectrum buffer and its transforms against slow reference arithmetic written out
 * here. The tests fill a Spectrum3 from a seeded generator, let a SpectrumPlan transform it in
 * place, and compare the result with a double-precision DFT, with the scaled input or with the
 * same work done on other threads. Because the transforms overwrite their input, expected values
 * are computed before the call or rebuilt from the same seed.
 */
#include "engine/Impulse3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace quillmar::engine {
namespace {

constexpr std::size_t N = Spectrum3::size;

// Equal seeds give equal spectra, which lets a test rebuild an input after a transform has
// overwritten it. Real and imaginary parts are drawn in turn from one generator, so the draw order
// is part of the result.
void fill(Spectrum3& s, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1, 1);
    for (std::size_t k = 0; k < N; ++k) {
        s.real()[k] = uniform(random);
        s.imag()[k] = uniform(random);
    }
}

// The unnormalised DFT in double precision; sign −1 forward, +1 inverse.
std::vector<std::complex<double>> dft(const Spectrum3& s, int sign) {
    std::vector<std::complex<double>> out(N);
    for (std::size_t k = 0; k < N; ++k) {
        std::complex<double> acc = 0;
        for (std::size_t j = 0; j < N; ++j) {
            // Reducing j * k modulo N leaves the phase unchanged but keeps the angle within one
            // turn, where it loses less precision. With N = 4096, j = k = 100 gives 10000 % 4096 =
            // 1808.
            const double angle = sign * 2 * std::numbers::pi * static_cast<double>((j * k) % N) / N;
            acc += std::complex<double>(s.real()[j], s.imag()[j]) * std::polar(1.0, angle);
        }
        out[k] = acc;
    }
    return out;
}

double maxError(const Spectrum3& s, const std::vector<std::complex<double>>& want) {
    double worst = 0;
    for (std::size_t k = 0; k < N; ++k)
        worst = std::max(worst, std::abs(std::complex<double>(s.real()[k], s.imag()[k]) - want[k]));
    return worst;
}

TEST(Spectrum3, StartsZeroedAndAlignedAndMovesItsBuffer) {
    Spectrum3 s;
    for (std::size_t k = 0; k < N; ++k) {
        ASSERT_EQ(s.real()[k], 0.0f);
        ASSERT_EQ(s.imag()[k], 0.0f);
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.real()) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s.imag()) % 16, 0u);

    s.real()[5] = 2;
    // The address is taken before the move; finding it again afterwards shows that the buffer
    // changed owner and was not copied.
    float* buffer = s.real();
    Spectrum3 moved(std::move(s));
    EXPECT_EQ(moved.real(), buffer);
    EXPECT_EQ(moved.real()[5], 2.0f);
    moved.clear();
    EXPECT_EQ(moved.real()[5], 0.0f);
}

TEST(Spectrum3, TransformsMatchTheUnnormalisedDft) {
    SpectrumPlan plan;
    for (int sign : {-1, 1}) {
        Spectrum3 s;
        fill(s, 3);
        const auto want = dft(s, sign);
        if (sign < 0)
            plan.forward(s);
        else
            plan.inverse(s);
        // Bins reach about √N ≈ 64 in size; float rounding stays far below this.
        EXPECT_LT(maxError(s, want), 2e-3) << "sign " << sign;
    }
}

TEST(Spectrum3, ForwardThenInverseScalesBy4096) {
    SpectrumPlan plan;
    Spectrum3 s, original;
    fill(s, 11);
    fill(original, 11);
    plan.forward(s);
    plan.inverse(s);
    for (std::size_t k = 0; k < N; ++k) {
        ASSERT_NEAR(s.real()[k], original.real()[k] * 4096.0f, 2e-3) << k;
        ASSERT_NEAR(s.imag()[k], original.imag()[k] * 4096.0f, 2e-3) << k;
    }
}

TEST(Spectrum3, MultiplyAddAccumulatesComplexProducts) {
    Spectrum3 a, b, sum;
    fill(a, 1);
    fill(b, 2);
    // The target starts with non-zero values, so an implementation that overwrites instead of
    // adding would fail.
    fill(sum, 4);
    std::vector<std::complex<float>> want(N);
    for (std::size_t k = 0; k < N; ++k)
        want[k] = std::complex<float>(sum.real()[k], sum.imag()[k]) +
                  std::complex<float>(a.real()[k], a.imag()[k]) * std::complex<float>(b.real()[k], b.imag()[k]);
    Spectrum3::multiplyAdd(sum, a, b);
    for (std::size_t k = 0; k < N; ++k) {
        ASSERT_NEAR(sum.real()[k], want[k].real(), 1e-6) << k;
        ASSERT_NEAR(sum.imag()[k], want[k].imag(), 1e-6) << k;
    }
}

// Renders build their plans on several threads at once; each must still get a working plan, and the
// same input must give the same bits everywhere.
TEST(Spectrum3, PlansMadeOnManyThreadsAtOnceGiveIdenticalResults) {
    Spectrum3 reference;
    fill(reference, 9);
    {
        SpectrumPlan plan;
        plan.forward(reference);
    }
    constexpr int threads = 8;
    // Each worker writes only its own element, so no lock is needed; the counts are read after the
    // joins.
    std::vector<int> mismatches(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                // A new plan in every round keeps construction and destruction overlapping between
                // threads.
                SpectrumPlan plan;
                Spectrum3 s;
                fill(s, 9);
                plan.forward(s);
                for (std::size_t k = 0; k < N; ++k)
                    if (s.real()[k] != reference.real()[k] || s.imag()[k] != reference.imag()[k]) {
                        ++mismatches[t];
                        // One differing bin settles the round, so a thread counts at most 40
                        // mismatches.
                        break;
                    }
            }
        });
    for (auto& w : workers) w.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace quillmar::engine
