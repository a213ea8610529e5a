/*
 * Creates and checks the ids of routines and reports; both kinds share newId and isId and differ
 * only in their prefix.
 */
#include "routines/routine_ids.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace tavro::routines {
namespace {

constexpr std::size_t kLength = 12;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string newId(std::string_view prefix) {
    std::string id(prefix);
    // Loops because dropped bytes can leave a batch of 16 with fewer than 12 usable ones.
    while (id.size() < prefix.size() + kLength) {
        unsigned char bytes[16];
        // A failed draw throws, so no id is built from unfilled bytes.
        if (RAND_bytes(bytes, sizeof bytes) != 1)
            throw std::runtime_error("routines: no random source");
        // 252 = 7 * 36: dropping the bytes above keeps every character equally likely.
        for (unsigned char b : bytes)
            if (b < 252 && id.size() < prefix.size() + kLength) id += kAlphabet[b % 36];
    }
    return id;
}

bool isId(std::string_view prefix, std::string_view text) {
    // Checks the form only: "r_" and 12 characters make 14. It does not tell whether the routine
    // exists.
    if (text.size() != prefix.size() + kLength || !text.starts_with(prefix)) return false;
    for (char c : text.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}

}  // namespace

std::string newRoutineId() { return newId("r_"); }
bool isRoutineId(std::string_view text) { return isId("r_", text); }
std::string newReportId() { return newId("p_"); }
bool isReportId(std::string_view text) { return isId("p_", text); }

}  // namespace tavro::routines
