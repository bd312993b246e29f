#pragma once
// Single-byte code pages as lookup tables built once from ICU's converters.

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/table/dbf.h"

namespace platform::table::detail {

class Codec {
  public:
    static const Codec& get(CodePage code_page);

    // Appends the UTF-8 of bytes to out; false at a byte the code page does not define.
    bool decode(std::string_view bytes, std::string& out) const;
    // Appends the code-page bytes of utf8 to out; false at a character it cannot hold.
    bool encode(std::string_view utf8, std::string& out) const;

  private:
    explicit Codec(CodePage code_page);
    std::array<std::string, 256> to_utf8_;
    std::array<bool, 256> defined_{};
    std::unordered_map<char32_t, unsigned char> from_unicode_;
};

// Number of characters (code points) of a UTF-8 text.
std::size_t utf8_length(std::string_view s);

}  // namespace platform::table::detail
