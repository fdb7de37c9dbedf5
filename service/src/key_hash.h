#pragma once
// Player keys: the only credential of an entry, kept only as a hash.
#include <string>
#include <string_view>

namespace board {

// Exactly 32 lower-case hexadecimal digits.
bool isKey(std::string_view key);
// SHA-256 of the key as 64 hexadecimal digits. The keys are 128 random bits,
// so a plain hash cannot be reversed by trying keys.
std::string keyHash(std::string_view key);

}  // namespace board
