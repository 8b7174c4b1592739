// Arithmetic on the values of the flash signature's register: polynomials over GF(2) of degree below 32 (bit
// i stands for x^i), taken modulo P = x^32 + x^22 + x^2 + x + 1. Each step of the register multiplies it by x
// and adds one word, so from the seed s the words w[0] .. w[n-1] leave s * x^n + the sum of w[i] * x^(n-1-i).
#pragma once

#include <array>
#include <cstdint>

// value * x^k modulo P, for 1 <= k <= 10: the k bits shifted out above bit 31 stand for t * x^32, which is
// t * (x^22 + x^2 + x + 1); for k <= 10 that product stays below x^32, so one fold suffices and no branch is
// needed. With k = 1 this is the register's own step.
template <unsigned k>
constexpr uint32_t MultiplyByPowerOfX(uint32_t value) {
    static_assert(k >= 1 && k <= 10, "one fold covers at most 10 bits");
    const uint32_t t = value >> (32 - k);
    return (value << k) ^ (t << 22) ^ (t << 2) ^ (t << 1) ^ t;
}

// a * b modulo P, by Horner's rule over the bits of b from the top.
constexpr uint32_t MultiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (int bit = 31; bit >= 0; --bit) {
        product = MultiplyByPowerOfX<1>(product) ^ (a & (0u - ((b >> bit) & 1u)));
    }
    return product;
}

// x^(2^i) modulo P for i = 0 .. 31, each the square of the one before.
inline constexpr std::array<uint32_t, 32> kPowersOfXSquared = [] {
    std::array<uint32_t, 32> powers{};
    powers[0] = 2;
    for (size_t i = 1; i < powers.size(); ++i) {
        powers[i] = MultiplyModP(powers[i - 1], powers[i - 1]);
    }
    return powers;
}();

// x^n modulo P: the product of x^(2^i) over the bits i set in n.
constexpr uint32_t PowerOfX(uint32_t n) {
    uint32_t power = 1;
    for (size_t i = 0; i < kPowersOfXSquared.size(); ++i) {
        if (((n >> i) & 1u) != 0) {
            power = MultiplyModP(power, kPowersOfXSquared[i]);
        }
    }
    return power;
}

// The polynomial high * x^64 + low (degree below 128) modulo P, by Horner's rule over its 32-bit digits.
constexpr uint32_t ReduceModP(uint64_t high, uint64_t low) {
    uint32_t value = 0;
    for (const uint64_t digit : {high >> 32, high, low >> 32, low}) {
        for (int step = 0; step < 4; ++step) {
            value = MultiplyByPowerOfX<8>(value);
        }
        value ^= static_cast<uint32_t>(digit);
    }
    return value;
}
