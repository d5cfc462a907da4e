#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kestovan::reference
{
// Reference renders live in tests/reference as a header ("KSTREF1", the element size, the count) and
// the values as little-endian raw bytes. Running a reference test with KESTOVAN_REGENERATE_REFERENCE=1
// in the environment writes the file from the code as it stands instead of comparing with it; do that
// only when the sound is meant to change, and say so in the commit.
inline bool regenerating()
{
    const auto* flag = std::getenv ("KESTOVAN_REGENERATE_REFERENCE");
    return flag != nullptr && std::string (flag) == "1";
}

inline std::string pathOf (const std::string& name)
{
    return std::string (KESTOVAN_REFERENCE_DIR) + "/" + name;
}

inline constexpr char magic[8] = "KSTREF1";

template <typename Value> void write (const std::string& name, const std::vector<Value>& values)
{
    std::ofstream out (pathOf (name), std::ios::binary | std::ios::trunc);
    const std::uint32_t size = sizeof (Value);
    const std::uint64_t count = values.size();
    out.write (magic, sizeof (magic));
    out.write (reinterpret_cast<const char*> (&size), sizeof (size));
    out.write (reinterpret_cast<const char*> (&count), sizeof (count));
    out.write (reinterpret_cast<const char*> (values.data()), static_cast<std::streamsize> (count * size));
    ASSERT_TRUE (out.good()) << "could not write " << pathOf (name);
}

// The stored values, or an empty list (with a failure) when the file is missing or malformed.
template <typename Value> std::vector<Value> read (const std::string& name)
{
    std::ifstream in (pathOf (name), std::ios::binary);
    char header[sizeof (magic)] {};
    std::uint32_t size = 0;
    std::uint64_t count = 0;
    in.read (header, sizeof (header));
    in.read (reinterpret_cast<char*> (&size), sizeof (size));
    in.read (reinterpret_cast<char*> (&count), sizeof (count));
    if (! in.good() || std::memcmp (header, magic, sizeof (magic)) != 0 || size != sizeof (Value) || count > (1u << 24))
    {
        ADD_FAILURE() << "missing or malformed reference " << pathOf (name);
        return {};
    }

    std::vector<Value> values (count);
    in.read (reinterpret_cast<char*> (values.data()), static_cast<std::streamsize> (count * size));
    if (! in.good())
    {
        ADD_FAILURE() << "truncated reference " << pathOf (name);
        return {};
    }
    return values;
}
} // namespace kestovan::reference
