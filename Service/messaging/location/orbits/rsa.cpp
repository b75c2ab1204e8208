#include "Service/messaging/location/orbits/rsa.h"

#include <vector>

namespace trv::lto {
namespace {

constexpr size_t kMaxModulusWords = 17;

using Number = std::vector<uint32_t>;  // little-endian words

std::optional<Number> ToNumber(ByteView bigEndian, size_t words) {
    while (!bigEndian.empty() && bigEndian.front() == 0)
        bigEndian = bigEndian.subspan(1);
    if (bigEndian.size() > words * 4)
        return std::nullopt;
    Number number(words);
    for (size_t i = 0; i < bigEndian.size(); ++i) {
        const size_t bit = (bigEndian.size() - 1 - i) * 8;
        number[bit / 32] |= uint32_t{bigEndian[i]} << (bit % 32);
    }
    return number;
}

bool NotBelow(const Number& a, const Number& b) {
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return true;
}

/// a·b·R⁻¹ mod n, word by word.
Number MontgomeryProduct(const Number& a, const Number& b, const Number& n, uint32_t nPrime) {
    const size_t s = n.size();
    std::vector<uint32_t> t(s + 2);
    for (size_t i = 0; i < s; ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < s; ++j) {
            const uint64_t sum = t[j] + uint64_t{a[j]} * b[i] + carry;
            t[j] = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
        uint64_t sum = t[s] + carry;
        t[s] = static_cast<uint32_t>(sum);
        t[s + 1] = static_cast<uint32_t>(sum >> 32);

        const uint32_t m = t[0] * nPrime;
        carry = (t[0] + uint64_t{m} * n[0]) >> 32;
        for (size_t j = 1; j < s; ++j) {
            sum = t[j] + uint64_t{m} * n[j] + carry;
            t[j - 1] = static_cast<uint32_t>(sum);
            carry = sum >> 32;
        }
        sum = t[s] + carry;
        t[s - 1] = static_cast<uint32_t>(sum);
        t[s] = t[s + 1] + static_cast<uint32_t>(sum >> 32);
    }
    Number result(t.begin(), t.begin() + static_cast<ptrdiff_t>(s));
    if (t[s] != 0 || NotBelow(result, n)) {
        uint64_t borrow = 0;
        for (size_t j = 0; j < s; ++j) {
            const uint64_t difference = uint64_t{result[j]} - n[j] - borrow;
            result[j] = static_cast<uint32_t>(difference);
            borrow = difference >> 63;
        }
    }
    Wipe(t);
    return result;
}

}  // namespace

std::optional<Bytes> RsaPublic(ByteView c, ByteView n, ByteView e, ByteView rModN, ByteView rSquaredModN,
                               uint32_t nPrime) {
    size_t significant = n.size();
    for (size_t i = 0; i < n.size() && n[i] == 0; ++i)
        --significant;
    const size_t words = (significant + 3) / 4;
    if (words == 0 || words > kMaxModulusWords)
        return std::nullopt;
    const auto modulus = ToNumber(n, words);
    auto base = ToNumber(c, words);
    const auto one = ToNumber(rModN, words);
    const auto rSquared = ToNumber(rSquaredModN, words);
    if (!modulus || !base || !one || !rSquared || (modulus->at(0) & 1) == 0 || NotBelow(*base, *modulus))
        return std::nullopt;

    Number baseMont = MontgomeryProduct(*base, *rSquared, *modulus, nPrime);
    Number result = *one;
    bool started = false;
    for (const uint8_t byte : e) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool set = byte >> bit & 1;
            started = started || set;
            if (!started)
                continue;
            result = MontgomeryProduct(result, result, *modulus, nPrime);
            if (set)
                result = MontgomeryProduct(result, baseMont, *modulus, nPrime);
        }
    }
    Number plainOne(words);
    plainOne[0] = 1;
    result = MontgomeryProduct(result, plainOne, *modulus, nPrime);

    Bytes out(words * 4);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<uint8_t>(result[(out.size() - 1 - i) / 4] >> ((out.size() - 1 - i) % 4 * 8));
    Wipe(*base);
    Wipe(baseMont);
    Wipe(result);
    return out;
}

}  // namespace trv::lto
